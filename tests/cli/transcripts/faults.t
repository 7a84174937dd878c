# A file of the -5 mode that does not read: the reader's condition, the
# lines before it having run; nothing says the error came before the boot.
$ kelp -5 unbalanced.scm
1> read
1> 2
2> 
2>  Exception:
2>  Condition components:
2>     1. &lexical
2>     2. &who: read
2>     3. &message: "syntax error near [)] at unbalanced.scm:3. "
2>     4. &irritants: ()
2> 
= 255
