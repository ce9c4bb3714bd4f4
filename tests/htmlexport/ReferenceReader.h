#pragma once
// The web export's pages as an independent reader sees them, for the tests.
//
//   RunPython(kReferenceReader, {type, page})
#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

namespace mqtest {

// Every slide's picture, thumbnail and (linked gallery) page as a browser
// finds them: the addresses of a page kind read by Python's HTML parser (and
// out of the script arrays of the scripted shows), percent-decoded and
// resolved against the page that holds them. Prints
// {"pictures": [...], "thumbs": [...], "pages": [...], "nav": [[back, next], ...]}.
inline const char* kReferenceReader = R"PY(
import sys, json, os, re, urllib.parse
from html.parser import HTMLParser
kind, page = int(sys.argv[1]), sys.argv[2]
class P(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.a, self.img, self.listed, self.in_ol = [], [], [], False
    def handle_starttag(self, tag, attrs):
        d = dict(attrs)
        if tag == "ol": self.in_ol = True
        if tag == "a": (self.listed if self.in_ol else self.a).append(d.get("href") or "")
        if tag == "img": self.img.append(d.get("src") or "")
def parse(path):
    text = open(path, encoding="utf-8").read()
    p = P(); p.feed(text)
    return p, text
def res(base, ref):
    assert ":" not in ref and not ref.startswith("/"), ref
    return os.path.normpath(os.path.join(os.path.dirname(base), urllib.parse.unquote(ref, errors="strict")))
def arr(text, name):
    return [m.group(1) for m in re.finditer(name + r'\[\d+\]="([^"]*)"', text)]
p, text = parse(page)
r = {"pictures": [], "thumbs": [], "pages": [], "nav": []}
if kind in (0, 4):
    r["pictures"] = [res(page, h) for h in p.a]
    r["thumbs"] = [res(page, s) for s in p.img]
elif kind == 5:
    # A javascript: address is decoded once before its script runs.
    for h in p.a:
        m = re.fullmatch(r"javascript:openPictureWindow\('([^']*)',\d+,\d+\);", urllib.parse.unquote(h))
        r["pictures"].append(res(page, m.group(1)))
    r["thumbs"] = [res(page, s) for s in p.img]
elif kind == 1:
    r["pages"] = [res(page, h) for h in p.listed]
    for pg in r["pages"]:
        q, _ = parse(pg)
        r["pictures"].append(res(pg, q.img[0]))
        links = [res(pg, h) for h in q.a]
        r["nav"].append([links[0], links[1] if len(links) == 3 else None])
elif kind == 2:
    for m in re.finditer(r"leftrightslide\[\d+\]='<a href=\"([^\"]*)\"><img src=\"([^\"]*)\"", text):
        r["pictures"].append(res(page, m.group(1)))
        r["thumbs"].append(res(page, m.group(2)))
elif kind == 3:
    r["thumbs"] = [res(page, s) for s in arr(text, "dropimages")]
    r["pictures"] = [res(page, s) for s in arr(text, "droplinks")]
elif kind == 6:
    r["thumbs"] = [res(page, s) for s in arr(text, "photos")]
    r["pictures"] = [res(page, s) for s in arr(text, "photoslink")]
print(json.dumps(r))
)PY";

inline QStringList JsonStrings(const QJsonValue& v) {
  QStringList l;
  for (const QJsonValue& e : v.toArray()) l << e.toString();
  return l;
}

}  // namespace mqtest
