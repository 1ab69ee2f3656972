[Playlist]
File1=/a.mp3
file01=/dup.mp3
File3=
Title01=t
File2= rel.mp3
