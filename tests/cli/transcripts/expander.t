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
