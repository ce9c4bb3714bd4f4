function escapeHtml(t){
  return String(t).replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;').replace(/"/g,'&quot;').replace(/'/g,'&#39;');
}
function openPictureWindow(imageName,imageWidth,imageHeight) {
  var title=imageName;
  try { title=decodeURIComponent(imageName); } catch (e) {}
  newWindow=window.open("","newWindow","width="+imageWidth+",height="+imageHeight);
  newWindow.document.open();
  newWindow.document.write('<html><head><meta charset="utf-8"><title>'+escapeHtml(title)+'</title></head>');
  newWindow.document.write('<body bgcolor="@BGCOLOR@" LEFTMARGIN="0" TOPMARGIN="0" MARGINHEIGHT="0" MARGINWIDTH="0" onBlur="self.close()">');
  newWindow.document.write('<p align="center" style="margin:0"><img src="'+escapeHtml(imageName)+'" width='+imageWidth+' height='+imageHeight+'></p>');
  newWindow.document.write('</body></html>');
  newWindow.document.close();
  newWindow.focus();
}
