begin :x := 'a:b' || q'[:c]' || "d:e"; -- :f
 /* :g */ :new.col := :h; end;