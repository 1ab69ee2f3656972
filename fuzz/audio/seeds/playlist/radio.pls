[playlist]
NumberOfEntries=2
File1=http://a.example:8000/
Title1=A
File2=https://b.example/live
