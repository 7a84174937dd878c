# A program that runs to its end exits with 0.
$ kelp hello.sps
1> Hello, world
= 0

# (exit n) ends the program with status n.
$ kelp exit-7.sps
1> leaving
= 7

# A missing program file is named on the error port; the status is 1.
$ kelp no-such-program.sps
2> kelp: cannot find program file "no-such-program.sps"
= 1

# An uncaught condition is printed on the error port, then the process
# ends through the top-level escape with status 255.
$ kelp error.sps
1> before
2>  Condition components:
2>  1. &error    
2>  2. &who             who: frobnicate
2>  3. &message         message: "cannot frobnicate"
2>  4. &irritants       irritants: (42 "x")
2> 
2>  Exception:
2>      error in raise: returned from non-continuable exception
2> 
= 255

# A builtin's error is a condition like any other.
$ kelp car-of-number.sps
2>  Condition components:
2>  1. &assertion
2>  2. &who             who: "car"
2>  3. &message         message: "pair required"
2>  4. &irritants       irritants: (5)
2> 
2>  Exception:
2>      error in raise: returned from non-continuable exception
2> 
= 255

# A raised object that is not a condition is shown as such.
$ kelp raise-object.sps
2> 
2>  Non-condition object:
2>      oops
2> 
2>  Exception:
2>      error in raise: returned from non-continuable exception
2> 
= 255

# After raise-continuable the handler returns: the condition is printed and
# the program goes on.
$ kelp continuable.sps
1> went on
2>  Condition components:
2>  1. &warning
= 0

# Library directories that do not exist draw a warning each and are
# skipped; an empty piece of the list names no directory.
$ KELP_LOADPATH=nowhere::libs kelp --loadpath=elsewhere:libs hello.sps
1> Hello, world
2> ** WARN in environment variable 'KELP_LOADPATH': directory "nowhere" not exist
2> ** WARN in command-line option '--loadpath': directory "elsewhere" not exist
= 0
