var fadeElement=null, fadeTimer=null;
function setOpacity(el, v){
  if (el.filters && el.filters.alpha) el.filters.alpha.opacity=v;
  el.style.opacity=v/100;
  el.fadeLevel=v;
}
function high(el){
  fadeElement=el;
  if (fadeTimer) clearInterval(fadeTimer);
  fadeTimer=setInterval(function(){ highlightit(fadeElement) },25);
}
function highlightit(el){
  var v=(el.fadeLevel==null)?50:el.fadeLevel;
  if (v<100) setOpacity(el, Math.min(100, v+5));
  else if (fadeTimer) { clearInterval(fadeTimer); fadeTimer=null; }
}
function low(el){
  if (fadeTimer) { clearInterval(fadeTimer); fadeTimer=null; }
  setOpacity(el, 50);
}
