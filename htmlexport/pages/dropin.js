var preloadedimages=new Array()
for (var p=0;p<dropimages.length;p++){ preloadedimages[p]=new Image(); preloadedimages[p].src=dropimages[p] }
var ie4=document.all
var dom=document.getElementById&&navigator.userAgent.indexOf("Opera")==-1
if (window.opera) { ie4=false; dom=false }
var curpos=10, degree=10, curcanvas="canvas0", curimageindex=0, nextimageindex=1, dropslide, tempobj, nextcanvas
function fillCanvas(c, i){
  while (c.firstChild) c.removeChild(c.firstChild)
  if (i>=dropimages.length) return
  var a=document.createElement('a'); a.href=droplinks[i]
  var im=document.createElement('img'); im.src=dropimages[i]; im.border=0
  a.appendChild(im); c.appendChild(a)
}
if (ie4||dom){
  document.write('<div style="position:relative;width:'+slideshow_width+'px;height:'+slideshow_height+'px;overflow:hidden;margin:0 auto">')
  document.write('<div id="canvas0" style="position:absolute;width:'+slideshow_width+'px;height:'+slideshow_height+'px;top:'+(-slideshow_height)+'px;left:0px"></div>')
  document.write('<div id="canvas1" style="position:absolute;width:'+slideshow_width+'px;height:'+slideshow_height+'px;top:'+(-slideshow_height)+'px;left:0px"></div>')
  document.write('</div>')
} else {
  document.write('<a href="javascript:rotatelink()"><img name="defaultslide" border=0></a>')
  if (dropimages.length) document.images.defaultslide.src=dropimages[0]
  curimageindex=0
}
function el(id){ return document.getElementById?document.getElementById(id):document.all[id] }
function movepic(){
  if (curpos<0){ curpos=Math.min(curpos+degree,0); tempobj.style.top=curpos+'px' }
  else { clearInterval(dropslide)
    nextcanvas=(curcanvas=="canvas0")?"canvas0":"canvas1"
    fillCanvas(el(nextcanvas), nextimageindex)
    nextimageindex=(nextimageindex<dropimages.length-1)?nextimageindex+1:0
    setTimeout("rotateimage()",pause) }
}
function rotateimage(){
  if (!dropimages.length) return
  tempobj=el(curcanvas)
  curpos=-slideshow_height; tempobj.style.top=curpos+'px'; tempobj.style.zIndex=2
  el(curcanvas=="canvas0"?"canvas1":"canvas0").style.zIndex=1
  dropslide=setInterval("movepic()",50)
  curcanvas=(curcanvas=="canvas0")?"canvas1":"canvas0"
}
function rotateimage2(){
  if (!dropimages.length) return
  curimageindex=(curimageindex<dropimages.length-1)?curimageindex+1:0
  document.images.defaultslide.src=dropimages[curimageindex]
}
function rotatelink(){ if (dropimages.length) window.location=droplinks[curimageindex] }
function startit(){
  if (!dropimages.length) return
  fillCanvas(el(curcanvas), 0)
  rotateimage()
}
if (ie4||dom) window.onload=startit
else setInterval("rotateimage2()",pause)
