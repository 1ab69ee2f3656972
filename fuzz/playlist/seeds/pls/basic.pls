[Playlist]
File1=a.mp3
Title1=T
Artist1=A
Lenght1=12
NumberOfEntries=1
