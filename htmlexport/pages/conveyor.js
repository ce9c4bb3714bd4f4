var copyspeed=slidespeed
for (var i=0;i<leftrightslide.length;i++) finalslide=finalslide+leftrightslide[i]+'&nbsp;&nbsp;'
var actualwidth=''
var cross_slide, ns_slide
// Which road this browser takes: the marquee of document.all, the layers of
// document.layers, or the standard document (a clipped box whose inner strip
// is moved by a timer).
var uselayers=!document.all && !!document.layers
var usedom=!document.all && !document.layers && !!document.getElementById
if (document.all)
  document.write('<marquee id="ieslider" scrollAmount=0 style="width:'+sliderwidth+'px">'+finalslide+'</marquee>')
if (usedom){
  document.write('<div id="domsliderbox" style="position:relative;width:'+sliderwidth+'px;height:'+sliderheight+'px;overflow:hidden;margin:0 auto">')
  document.write('<div id="domslider" style="position:absolute;left:0px;top:0px;white-space:nowrap"'
    +' onmouseover="slidespeed=0" onmouseout="slidespeed=copyspeed">'+finalslide+'</div>')
  document.write('</div>')
}
function regenerate(){ window.location.reload() }
function regenerate2(){
  if (uselayers){
    document.ns_slider01.visibility="show"
    setTimeout("window.onresize=regenerate",450)
    intializeleftrightslide()
  }
  if (document.all){
    var m=document.all.ieslider
    m.scrollAmount=slidespeed
    m.onmouseover=function(){ m.scrollAmount=0 }
    m.onmouseout=function(){ if (document.readyState=="complete") m.scrollAmount=slidespeed }
  }
  if (usedom){
    cross_slide=document.getElementById("domslider")
    actualwidth=cross_slide.offsetWidth
    cross_slide.style.left=sliderwidth+"px"
    setInterval("scrolldomslide()",30)
  }
}
function scrollIt(){}
function intializeleftrightslide(){
  document.ns_slider01.document.ns_slider02.document.write('<nobr>'+finalslide+'</nobr>')
  document.ns_slider01.document.ns_slider02.document.close()
  actualwidth=document.ns_slider01.document.ns_slider02.document.width
  ns_slide=document.ns_slider01.document.ns_slider02
  ns_slide.left=sliderwidth
  setInterval("scrollslide()",100)
}
function scrollslide(){
  if (ns_slide.left>(actualwidth*(-1)+8)) ns_slide.left-=slidespeed
  else ns_slide.left=sliderwidth
}
function scrolldomslide(){
  var left=parseInt(cross_slide.style.left)
  if (left>(actualwidth*(-1)+8)) cross_slide.style.left=(left-slidespeed)+"px"
  else cross_slide.style.left=sliderwidth+"px"
}
window.onload=regenerate2
