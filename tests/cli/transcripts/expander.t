# A program must begin with its import form.
$ kelp expander-no-import.sps
2>  Condition components:
2>  1. &assertion
2>  2. &who             who: expander
2>  3. &message         message: "top-level program is missing an (import ---) clause"
2>  4. &irritants       irritants: ()
2> 
2>  Exception:
2>      error in raise: returned from non-continuable exception
2> 
= 255

# An unbound identifier is found before the program runs: a syntax
# violation naming it, also &undefined, with the position of its form.
$ kelp expander-unbound.sps
2>  Condition components:
2>  1. &who                      who: undefined-thing
2>  2. &message                  message: "unbound identifier"
2>  3. &syntax                   form: undefined-thing
2>                               subform: #f
2>  4. &undefined         
2>  5. &source-information       file-name: "expander-unbound.sps"
2>                               character: (4)
2> 
2>  Exception:
2>      error in raise: returned from non-continuable exception
2> 
= 255

# A macro use that matches none of its patterns.
$ kelp expander-syntax-error.sps
2>  Condition components:
2>  1. &who                      who: broken
2>  2. &message                  message: "invalid syntax"
2>  3. &syntax                   form: (broken)
2>                               subform: #f
2>  4. &source-information       file-name: "expander-syntax-error.sps"
2>                               character: (4)
2> 
2>  Exception:
2>      error in raise: returned from non-continuable exception
2> 
= 255

# The interaction environment grows with every definition: a procedure may
# refer to one defined later, a macro defined in one input serves the next,
# an imported name can be defined anew, a library defined in the loop can
# be imported, and let-syntax splices its definitions.
$ kelp
< (define x 5)
< (define (f) (g x))
< (define (g y) (* y 2))
< (f)
< (define-syntax twice (syntax-rules () ((_ e) (begin e e))))
< (twice (set! x (+ x 1)))
< x
< (define car cdr)
< (car (quote (1 2)))
< (library (repl lib) (export triple) (import (rnrs)) (define (triple n) (* 3 n)))
< (import (repl lib))
< (triple 4)
< (let-syntax ((one (syntax-rules () ((_) 1)))) (define y (one)))
< y
< (eval (quote (+ x 1)) (environment (quote (rnrs))))
1> kelp>#<unspecified>
1> kelp>#<unspecified>
1> kelp>#<unspecified>
1> kelp>10
1> kelp>#<unspecified>
1> kelp>#<unspecified>
1> kelp>7
1> kelp>#<unspecified>
1> kelp>(2)
1> kelp>#<unspecified>
1> kelp>#<unspecified>
1> kelp>12
1> kelp>#<unspecified>
1> kelp>1
1> kelp>
1> kelp>
2> 
2> Unhandled exception:
2> 
2>  Condition components:
2>  1. &who                      who: x
2>  2. &message                  message: "unbound identifier"
2>  3. &syntax                   form: x
2>                               subform: #f
2>  4. &undefined         
2>  5. &source-information       file-name: "<string-input-port>"
2>                               character: (1)
= 0
