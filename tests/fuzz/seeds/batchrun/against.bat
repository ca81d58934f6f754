:for i $i 1 3 -1
seek_image $i
:next i
:for k K 1 x
:next k
bogus
