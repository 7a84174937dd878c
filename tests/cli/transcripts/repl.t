# The read-eval-print loop: with no program file, each input is evaluated
# after the prompt "kelp>" and its value written; an empty line does
# nothing; every datum of a line is evaluated, each value on a line of its
# own; a "(" inside a string still counts, so the loop reads on until the
# parentheses balance (and the ")" typed to balance it is then reported as
# a stray datum); the lines of one input are joined with a line break, so a
# comment ends at the end of its line; an error is reported on the error
# port and the loop goes on; at the end of the input, what was read is
# evaluated (here its error is reported) and the status is 0.
$ kelp
< (+ 1 2)
< 1 2
<
< (string-length "(")
< )
< (+ 1 ; one
< 2)
< (car 1)
< (* 6 7)
< (raise (quote oops))
< (list 1
1> kelp>3
1> kelp>1
1> 2
1> kelp>
1> kelp>1
1> kelp>3
1> kelp>
1> kelp>42
1> kelp>
1> kelp>
1> kelp>
2> 
2> Unhandled exception:
2> 
2>  Condition components:
2>  1. &i/o-read 
2>  2. &lexical  
2>  3. &who             who: "read"
2>  4. &message         message: "syntax error near [)] at <string-input-port>:2. "
2>  5. &irritants       irritants: ()
2> 
2> Unhandled exception:
2> 
2>  Condition components:
2>  1. &assertion
2>  2. &who             who: "car"
2>  3. &message         message: "pair required"
2>  4. &irritants       irritants: (1)
2> 
2> Unhandled exception:
2> 
2>   Non-condition object:
2>      oops
2> 
2> Unhandled exception:
2> 
2>  Condition components:
2>  1. &i/o-read 
2>  2. &lexical  
2>  3. &who             who: "read"
2>  4. &message         message: "syntax error near [] at <string-input-port>:1. "
2>  5. &irritants       irritants: ()
= 0

# The lines of one input are joined with a line break: "(display" and "1)"
# read as (display 1), not as (display1).
$ kelp
< (display
< 1)
1> kelp>1#<unspecified>
1> kelp>
= 0

# End of input with nothing pending ends the loop at once.
$ kelp
1> kelp>
= 0

# Standard input that cannot be read (here a directory) ends the loop: the
# error is reported once and the status is 255, where the loop would fail
# again at every prompt.
$ kelp < sub
1> kelp>
2> 
2> Unhandled exception:
2> 
2>  Condition components:
2>  1. &i/o-read 
2>  2. &who             who: "get-line"
2>  3. &message         message: "Is a directory"
2>  4. &irritants       irritants: ()
= 255

# Every datum of a line counts: an error in one is reported after the values
# of those before it, and the next line is read as usual.
$ kelp
< (display 3) (car 1) (display 4)
< (+ 2 2) (* 3 3)
1> kelp>3#<unspecified>
1> 
1> kelp>4
1> 9
1> kelp>
2> 
2> Unhandled exception:
2> 
2>  Condition components:
2>  1. &assertion
2>  2. &who             who: "car"
2>  3. &message         message: "pair required"
2>  4. &irritants       irritants: (1)
= 0
