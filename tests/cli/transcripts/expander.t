# A program sees its name and arguments through command-line.
$ kelp args.sps a "b c"
1> ("args.sps" "a" "b c")
= 0

# Libraries come from the --loadpath directories and from those of
# KELP_LOADPATH.
$ KELP_LOADPATH=env-libs kelp --loadpath=libs uses-libs.sps
1> hello, world
1> 42
= 0

# A program in another directory finds its libraries from the current
# directory, not from its own.
$ kelp sub/where.sps
1> beside the current directory
= 0

# A library that is nowhere on the path: every name tried is reported, in
# the order tried (the current directory, ".", the executable's lib and the
# standard library directory, each with the six extensions).
$ kelp missing-lib.sps
2>  Condition components:
2>  1. &error             
2>  2. &who                      who: expander
2>  3. &message                  message: "cannot locate library in library-path"
2>  4. &library-resolution       library: (no such-lib)
2>                               files: ("$PWD/no/such-lib.kelp.sls" "$PWD/no/such-lib.kelp.ss" "$PWD/no/such-lib.kelp.scm" "$PWD/no/such-lib.sls" "$PWD/no/such-lib.ss" "$PWD/no/such-lib.scm" "./no/such-lib.kelp.sls" "./no/such-lib.kelp.ss" "./no/such-lib.kelp.scm" "./no/such-lib.sls" "./no/such-lib.ss" "./no/such-lib.scm" "$KELP_DIR/lib/no/such-lib.kelp.sls" "$KELP_DIR/lib/no/such-lib.kelp.ss" "$KELP_DIR/lib/no/such-lib.kelp.scm" "$KELP_DIR/lib/no/such-lib.sls" "$KELP_DIR/lib/no/such-lib.ss" "$KELP_DIR/lib/no/such-lib.scm" "/usr/local/share/kelp/0.1.0/lib/no/such-lib.kelp.sls" "/usr/local/share/kelp/0.1.0/lib/no/such-lib.kelp.ss" "/usr/local/share/kelp/0.1.0/lib/no/such-lib.kelp.scm" "/usr/local/share/kelp/0.1.0/lib/no/such-lib.sls" "/usr/local/share/kelp/0.1.0/lib/no/such-lib.ss" "/usr/local/share/kelp/0.1.0/lib/no/such-lib.scm")
2>
2>  Exception:
2>      error in raise: returned from non-continuable exception
2>
= 255

# A condition's fields are listed type by type, the most specific first.
$ kelp nested-condition.sps
2>  Condition components:
2>  1. &detailed       detail: overflow
2>                     file: "prog.scm"
2>                     line: 7
2>  2. &message        message: "too deep"
2>
2>  Exception:
2>      error in raise: returned from non-continuable exception
2>
= 255

# -e prints the core form of the program before it runs.
$ kelp -e hello.sps
1> program expanded=(begin (display '"Hello, world") (newline))
1> Hello, world
= 0

# The loop's definitions stay in its environment; a definition's value is
# written like any other.
$ kelp
< (define x
< 5)
< x
< (define (f y) (* y x))
< (f 3)
1> kelp>#<unspecified>
1> kelp>5
1> kelp>#<unspecified>
1> kelp>15
1> kelp>
= 0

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

# Modules in the loop: their definitions stay, reached through import (a
# named module) or at once (one without a name).
$ kelp
< (import (kelp module))
< (module counter (next! current) (define n 0) (define (next!) (set! n (+ n 1)) (helper n)) (define (helper x) x) (define (current) n))
< (import counter)
< (next!)
< (next!)
< (current)
< (module (shown) (define (shown) (quote anonymous)))
< (shown)
1> kelp>#<unspecified>
1> kelp>#<unspecified>
1> kelp>#<unspecified>
1> kelp>1
1> kelp>2
1> kelp>2
1> kelp>#<unspecified>
1> kelp>anonymous
1> kelp>
= 0
