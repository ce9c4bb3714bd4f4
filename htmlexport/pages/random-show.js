if (photos.length){
  if (linkornot==1) document.write('<a href="javascript:transport()">')
  document.write('<img name="photoslider" src="'+photos[0]+'" style="filter:revealTrans(duration=2,transition=23)" border=0>')
  if (linkornot==1) document.write('</a>')
}
