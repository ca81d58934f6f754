:for i $i 1 3
:for j @j 05 1 2
save_image f_$i_@j.png \
  extra
:echo $i@j
:next j
:next i
:rem_start
zoom_in
:rem_end
quit
:end
