:for M @j 2147483646 2147483648 1
seek_image @j
:next M
quit
