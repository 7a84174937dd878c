;; The built-in libraries, as one table. builtin-libraries.scm generates
;; from it the export list of every library, the one label each exported
;; name has in all of them, the binding of every label (the environment of
;; the library of all system bindings) and the table of primitive
;; locations, so none of these can drift from the others. A test compares the installed libraries
;; with this file.
;;
;; (library NAME VERSION visible|hidden CLAUSE ...), in installation order;
;; hidden libraries are not listed by (installed-libraries). The export list
;; is the union of the clauses' names less those of `without':
;;   (names id ...)           these names
;;   (exports-of NAME ...)    every export of those libraries of this table
;;   (exports-of-all)         every export of every other library
;;   (without id ...)         not these names
;;
;; (kinds (KIND id ...) ...) gives the binding of each name listed; every
;; other exported name is a core-prim: a variable at the global of its own
;; name (a builtin or a base-library procedure) unless `locations' names
;; another place.
;;   core-macro   a core form of the expander
;;   macro        a transformer built into the expander
;;   special      a special form (define, begin, import, ...)
;;   $core-rtd    a standard condition type, bound to the names of its
;;                descriptors &<type>-rtd and &<type>-rcd
;;
;; (locations CLAUSE ...) lists the core-prims that this image defines
;; itself, with the global that holds each:
;;   (prefixed PREFIX id ...)  at PREFIX followed by the name
;;   (same id ...)             at the global of the name itself
;;   (at (id global) ...)      at that global
(builtin/define-libraries
 (library (kelp interaction) () visible
   (exports-of (rnrs))
   (without regexp?)
   (names %ffi-call->double %ffi-call->int %ffi-call->string-or-zero %ffi-call->void %ffi-call->void*
          %ffi-lookup %ffi-open %ffi-pointer->string %ffi-pointer-ref %ffi-supported? %fork %pipe %spawn
          %waitpid alist->eq-hash-table call-process current-directory environment eval expand-path format
          import include library p set-car! set-cdr! set-current-directory! string-fill! string-set!
          string-split))
 (library (kelp r5rs null-environment) () visible
   (names ... => _ and begin case cond define define-syntax delay do else if lambda let let* let-syntax letrec
          letrec-syntax make-promise or quasiquote quote set! syntax-rules unquote unquote-splicing))
 (library (kelp r5rs scheme-report-environment) () visible
   (names * + - ... / < <= = => > >= abs acos and angle append apply asin assoc assq assv atan begin boolean?
          caaaar caaadr caaar caadar caaddr caadr caar cadaar cadadr cadar caddar cadddr caddr cadr
          call-with-current-continuation call-with-input-file call-with-output-file call-with-values car case
          cdaaar cdaadr cdaar cdadar cdaddr cdadr cdar cddaar cddadr cddar cdddar cddddr cdddr cddr cdr ceiling
          char->integer char-alphabetic? char-ci<=? char-ci<? char-ci=? char-ci>=? char-ci>? char-downcase
          char-lower-case? char-numeric? char-upcase char-upper-case? char-whitespace? char<=? char<? char=?
          char>=? char>? char? close-input-port close-output-port complex? cond cons cos current-input-port
          current-output-port define define-syntax delay denominator display do dynamic-wind else eof-object eq?
          equal? eqv? eval even? exact->inexact exact? exp expt floor for-each force gcd if imag-part
          inexact->exact inexact? input-port? integer->char integer? lambda lcm length let let* let-syntax
          letrec letrec-syntax list list->string list->vector list-ref list-tail list? log magnitude make-polar
          make-promise make-rectangular make-string make-vector map max member memq memv min modulo negative?
          newline not null-environment number->string number? numerator odd? open-input-file open-output-file or
          output-port? pair? peek-char positive? procedure? quasiquote quote quotient rational? rationalize read
          read-char real-part real? remainder reverse round scheme-report-environment set! set-car! set-cdr! sin
          sqrt string string->list string->number string->symbol string-append string-ci<=? string-ci<?
          string-ci=? string-ci>=? string-ci>? string-copy string-fill! string-length string-ref string-set!
          string<=? string<? string=? string>=? string>? string? substring symbol->string symbol? syntax-rules
          tan truncate unquote unquote-splicing values vector vector->list vector-fill! vector-length vector-ref
          vector-set! vector? with-input-from-file with-output-to-file write write-char zero?))
 (library (kelp module) () visible
   (names module))
 (library (kelp parameters) () visible)
 (library (rnrs) (6) visible
   (exports-of (rnrs control) (rnrs programs) (rnrs syntax-case) (rnrs files) (rnrs sorting) (rnrs base)
               (rnrs lists) (rnrs io simple) (rnrs bytevectors) (rnrs unicode) (rnrs exceptions)
               (rnrs arithmetic bitwise) (rnrs arithmetic fixnums) (rnrs arithmetic flonums) (rnrs hashtables)
               (rnrs io ports) (rnrs enums) (rnrs conditions) (rnrs records inspection)
               (rnrs records procedural) (rnrs records syntactic))
   (names regexp?))
 (library (rnrs r5rs) (6) visible
   (names delay exact->inexact force inexact->exact make-promise modulo null-environment quotient remainder
          scheme-report-environment))
 (library (rnrs control) (6) visible
   (names case-lambda do unless when))
 (library (rnrs eval) (6) visible
   (names environment eval))
 (library (rnrs mutable-pairs) (6) visible
   (names set-car! set-cdr!))
 (library (rnrs mutable-strings) (6) visible
   (names string-fill! string-set!))
 (library (rnrs programs) (6) visible
   (names command-line exit))
 (library (rnrs syntax-case) (6) visible
   (names ... _ bound-identifier=? datum->syntax free-identifier=? generate-temporaries identifier?
          make-variable-transformer quasisyntax syntax syntax->datum syntax-case syntax-violation unsyntax
          unsyntax-splicing with-syntax))
 (library (rnrs files) (6) visible
   (names &i/o &i/o-file-already-exists &i/o-file-does-not-exist &i/o-file-is-read-only &i/o-file-protection
          &i/o-filename &i/o-invalid-position &i/o-port &i/o-read &i/o-write delete-file file-exists?
          i/o-error-filename i/o-error-port i/o-error-position i/o-error? i/o-file-already-exists-error?
          i/o-file-does-not-exist-error? i/o-file-is-read-only-error? i/o-file-protection-error?
          i/o-filename-error? i/o-invalid-position-error? i/o-port-error? i/o-read-error? i/o-write-error?
          make-i/o-error make-i/o-file-already-exists-error make-i/o-file-does-not-exist-error
          make-i/o-file-is-read-only-error make-i/o-file-protection-error make-i/o-filename-error
          make-i/o-invalid-position-error make-i/o-port-error make-i/o-read-error make-i/o-write-error))
 (library (rnrs sorting) (6) visible
   (names list-sort vector-sort vector-sort!))
 (library (rnrs base) (6) visible
   (names * + - ... / < <= = => > >= _ abs acos and angle append apply asin assert assertion-violation atan
          begin boolean=? boolean? caaaar caaadr caaar caadar caaddr caadr caar cadaar cadadr cadar caddar
          cadddr caddr cadr call-with-current-continuation call-with-values call/cc car case cdaaar cdaadr cdaar
          cdadar cdaddr cdadr cdar cddaar cddadr cddar cdddar cddddr cdddr cddr cdr ceiling char->integer
          char<=? char<? char=? char>=? char>? char? complex? cond cons cos define define-syntax denominator div
          div-and-mod div0 div0-and-mod0 dynamic-wind else eq? equal? eqv? error even? exact exact-integer-sqrt
          exact? exp expt finite? floor for-each gcd identifier-syntax if imag-part inexact inexact? infinite?
          integer->char integer-valued? integer? lambda lcm length let let* let*-values let-syntax let-values
          letrec letrec* letrec-syntax list list->string list->vector list-ref list-tail list? log magnitude
          make-polar make-rectangular make-string make-vector map max min mod mod0 nan? negative? not null?
          number->string number? numerator odd? or pair? positive? procedure? quasiquote quote rational-valued?
          rational? rationalize real-part real-valued? real? reverse round set! sin sqrt string string->list
          string->number string->symbol string-append string-copy string-for-each string-length string-ref
          string<=? string<? string=? string>=? string>? string? substring symbol->string symbol=? symbol?
          syntax-rules tan truncate unquote unquote-splicing values vector vector->list vector-fill!
          vector-for-each vector-length vector-map vector-ref vector-set! vector? zero?))
 (library (rnrs lists) (6) visible
   (names assoc assp assq assv cons* exists filter find fold-left fold-right for-all member memp memq memv
          partition remove remp remq remv))
 (library (rnrs io simple) (6) visible
   (names &i/o &i/o-file-already-exists &i/o-file-does-not-exist &i/o-file-is-read-only &i/o-file-protection
          &i/o-filename &i/o-invalid-position &i/o-port &i/o-read &i/o-write call-with-input-file
          call-with-output-file close-input-port close-output-port current-error-port current-input-port
          current-output-port display eof-object eof-object? i/o-error-filename i/o-error-port
          i/o-error-position i/o-error? i/o-file-already-exists-error? i/o-file-does-not-exist-error?
          i/o-file-is-read-only-error? i/o-file-protection-error? i/o-filename-error?
          i/o-invalid-position-error? i/o-port-error? i/o-read-error? i/o-write-error? input-port?
          make-i/o-error make-i/o-file-already-exists-error make-i/o-file-does-not-exist-error
          make-i/o-file-is-read-only-error make-i/o-file-protection-error make-i/o-filename-error
          make-i/o-invalid-position-error make-i/o-port-error make-i/o-read-error make-i/o-write-error newline
          open-input-file open-output-file output-port? peek-char read read-char with-input-from-file
          with-output-to-file write write-char))
 (library (rnrs bytevectors) (6) visible
   (names bytevector->sint-list bytevector->u8-list bytevector->uint-list bytevector-copy bytevector-copy!
          bytevector-fill! bytevector-ieee-double-native-ref bytevector-ieee-double-native-set!
          bytevector-ieee-double-ref bytevector-ieee-double-set! bytevector-ieee-single-native-ref
          bytevector-ieee-single-native-set! bytevector-ieee-single-ref bytevector-ieee-single-set!
          bytevector-length bytevector-s16-native-ref bytevector-s16-native-set! bytevector-s16-ref
          bytevector-s16-set! bytevector-s32-native-ref bytevector-s32-native-set! bytevector-s32-ref
          bytevector-s32-set! bytevector-s64-native-ref bytevector-s64-native-set! bytevector-s64-ref
          bytevector-s64-set! bytevector-s8-ref bytevector-s8-set! bytevector-sint-ref bytevector-sint-set!
          bytevector-u16-native-ref bytevector-u16-native-set! bytevector-u16-ref bytevector-u16-set!
          bytevector-u32-native-ref bytevector-u32-native-set! bytevector-u32-ref bytevector-u32-set!
          bytevector-u64-native-ref bytevector-u64-native-set! bytevector-u64-ref bytevector-u64-set!
          bytevector-u8-ref bytevector-u8-set! bytevector-uint-ref bytevector-uint-set! bytevector=? bytevector?
          endianness make-bytevector native-endianness sint-list->bytevector string->utf16 string->utf32
          string->utf8 u8-list->bytevector uint-list->bytevector utf16->string utf32->string utf8->string))
 (library (rnrs unicode) (6) visible
   (names char-alphabetic? char-ci<=? char-ci<? char-ci=? char-ci>=? char-ci>? char-downcase char-foldcase
          char-general-category char-lower-case? char-numeric? char-title-case? char-titlecase char-upcase
          char-upper-case? char-whitespace? string-ci<=? string-ci<? string-ci=? string-ci>=? string-ci>?
          string-downcase string-foldcase string-normalize-nfc string-normalize-nfd string-normalize-nfkc
          string-normalize-nfkd string-titlecase string-upcase))
 (library (rnrs exceptions) (6) visible
   (names => else guard raise raise-continuable with-exception-handler))
 (library (rnrs arithmetic bitwise) (6) visible
   (names bitwise-and bitwise-arithmetic-shift bitwise-arithmetic-shift-left bitwise-arithmetic-shift-right
          bitwise-bit-count bitwise-bit-field bitwise-bit-set? bitwise-copy-bit bitwise-copy-bit-field
          bitwise-first-bit-set bitwise-if bitwise-ior bitwise-length bitwise-not bitwise-reverse-bit-field
          bitwise-rotate-bit-field bitwise-xor))
 (library (rnrs arithmetic fixnums) (6) visible
   (names fixnum-width fixnum? fx* fx*/carry fx+ fx+/carry fx- fx-/carry fx<=? fx<? fx=? fx>=? fx>? fxand
          fxarithmetic-shift fxarithmetic-shift-left fxarithmetic-shift-right fxbit-count fxbit-field fxbit-set?
          fxcopy-bit fxcopy-bit-field fxdiv fxdiv-and-mod fxdiv0 fxdiv0-and-mod0 fxeven? fxfirst-bit-set fxif
          fxior fxlength fxmax fxmin fxmod fxmod0 fxnegative? fxnot fxodd? fxpositive? fxreverse-bit-field
          fxrotate-bit-field fxxor fxzero? greatest-fixnum least-fixnum))
 (library (rnrs arithmetic flonums) (6) visible
   (names &no-infinities &no-nans fixnum->flonum fl* fl+ fl- fl/ fl<=? fl<? fl=? fl>=? fl>? flabs flacos flasin
          flatan flceiling flcos fldenominator fldiv fldiv-and-mod fldiv0 fldiv0-and-mod0 fleven? flexp flexpt
          flfinite? flfloor flinfinite? flinteger? fllog flmax flmin flmod flmod0 flnan? flnegative? flnumerator
          flodd? flonum? flpositive? flround flsin flsqrt fltan fltruncate flzero? make-no-infinities-violation
          make-no-nans-violation no-infinities-violation? no-nans-violation? real->flonum))
 (library (rnrs hashtables) (6) visible
   (names equal-hash hashtable-clear! hashtable-contains? hashtable-copy hashtable-delete! hashtable-entries
          hashtable-equivalence-function hashtable-hash-function hashtable-keys hashtable-mutable? hashtable-ref
          hashtable-set! hashtable-size hashtable-update! hashtable? make-eq-hashtable make-eqv-hashtable
          make-hashtable string-ci-hash string-hash symbol-hash))
 (library (rnrs io ports) (6) visible
   (names &i/o &i/o-decoding &i/o-encoding &i/o-file-already-exists &i/o-file-does-not-exist
          &i/o-file-is-read-only &i/o-file-protection &i/o-filename &i/o-invalid-position &i/o-port &i/o-read
          &i/o-write binary-port? buffer-mode buffer-mode? bytevector->string call-with-bytevector-output-port
          call-with-port call-with-string-output-port close-port current-error-port current-input-port
          current-output-port eof-object eof-object? eol-style error-handling-mode file-options
          flush-output-port get-bytevector-all get-bytevector-n get-bytevector-n! get-bytevector-some get-char
          get-datum get-line get-string-all get-string-n get-string-n! get-u8 i/o-decoding-error?
          i/o-encoding-error-char i/o-encoding-error? i/o-error-filename i/o-error-port i/o-error-position
          i/o-error? i/o-file-already-exists-error? i/o-file-does-not-exist-error? i/o-file-is-read-only-error?
          i/o-file-protection-error? i/o-filename-error? i/o-invalid-position-error? i/o-port-error?
          i/o-read-error? i/o-write-error? input-port? latin-1-codec lookahead-char lookahead-u8
          make-custom-binary-input-port make-custom-binary-input/output-port make-custom-binary-output-port
          make-custom-textual-input-port make-custom-textual-input/output-port make-custom-textual-output-port
          make-i/o-decoding-error make-i/o-encoding-error make-i/o-error make-i/o-file-already-exists-error
          make-i/o-file-does-not-exist-error make-i/o-file-is-read-only-error make-i/o-file-protection-error
          make-i/o-filename-error make-i/o-invalid-position-error make-i/o-port-error make-i/o-read-error
          make-i/o-write-error make-transcoder native-eol-style native-transcoder open-bytevector-input-port
          open-bytevector-output-port open-file-input-port open-file-input/output-port open-file-output-port
          open-string-input-port open-string-output-port output-port-buffer-mode output-port? port-eof?
          port-has-port-position? port-has-set-port-position!? port-position port-transcoder port?
          put-bytevector put-char put-datum put-string put-u8 set-port-position! standard-error-port
          standard-input-port standard-output-port string->bytevector textual-port? transcoded-port
          transcoder-codec transcoder-eol-style transcoder-error-handling-mode utf-16-codec utf-8-codec))
 (library (rnrs enums) (6) visible
   (names define-enumeration enum-set->list enum-set-complement enum-set-constructor enum-set-difference
          enum-set-indexer enum-set-intersection enum-set-member? enum-set-projection enum-set-subset?
          enum-set-union enum-set-universe enum-set=? make-enumeration))
 (library (rnrs conditions) (6) visible
   (names &assertion &condition &error &implementation-restriction &irritants &lexical &message &non-continuable
          &serious &syntax &undefined &violation &warning &who assertion-violation? condition condition-accessor
          condition-irritants condition-message condition-predicate condition-who condition?
          define-condition-type error? implementation-restriction-violation? irritants-condition?
          lexical-violation? make-assertion-violation make-error make-implementation-restriction-violation
          make-irritants-condition make-lexical-violation make-message-condition make-non-continuable-violation
          make-serious-condition make-syntax-violation make-undefined-violation make-violation make-warning
          make-who-condition message-condition? non-continuable-violation? serious-condition? simple-conditions
          syntax-violation syntax-violation-form syntax-violation-subform syntax-violation? undefined-violation?
          violation? warning? who-condition?))
 (library (rnrs records inspection) (6) visible
   (names record-field-mutable? record-rtd record-type-field-names record-type-generative? record-type-name
          record-type-opaque? record-type-parent record-type-sealed? record-type-uid record?))
 (library (rnrs records procedural) (6) visible
   (names make-record-constructor-descriptor make-record-type-descriptor record-accessor record-constructor
          record-mutator record-predicate record-type-descriptor?))
 (library (rnrs records syntactic) (6) visible
   (names define-record-type fields immutable mutable nongenerative opaque parent parent-rtd protocol
          record-constructor-descriptor record-type-descriptor sealed))
 (library (kelp system) () hidden
   (exports-of-all)
   (names &assertion-rcd &assertion-rtd &condition-rcd &condition-rtd &error-rcd &error-rtd &i/o-decoding-rcd
          &i/o-decoding-rtd &i/o-encoding-rcd &i/o-encoding-rtd &i/o-file-already-exists-rcd
          &i/o-file-already-exists-rtd &i/o-file-does-not-exist-rcd &i/o-file-does-not-exist-rtd
          &i/o-file-is-read-only-rcd &i/o-file-is-read-only-rtd &i/o-file-protection-rcd
          &i/o-file-protection-rtd &i/o-filename-rcd &i/o-filename-rtd &i/o-invalid-position-rcd
          &i/o-invalid-position-rtd &i/o-port-rcd &i/o-port-rtd &i/o-rcd &i/o-read-rcd &i/o-read-rtd &i/o-rtd
          &i/o-write-rcd &i/o-write-rtd &implementation-restriction-rcd &implementation-restriction-rtd
          &irritants-rcd &irritants-rtd &lexical-rcd &lexical-rtd &message-rcd &message-rtd &no-infinities-rcd
          &no-infinities-rtd &no-nans-rcd &no-nans-rtd &non-continuable-rcd &non-continuable-rtd &serious-rcd
          &serious-rtd &syntax-rcd &syntax-rtd &undefined-rcd &undefined-rtd &violation-rcd &violation-rtd
          &warning-rcd &warning-rtd &who-rcd &who-rtd assertion-error char-ready? define-struct foreign-call
          interaction-environment load syntax-dispatch syntax-error trace-define trace-lambda type-descriptor))
 (library (kelp bootstrap) () hidden
   (names eval-core gensym pretty-print set-symbol-value! symbol-value void))
 (library (kelp) () hidden
   (names alist->eq-hash-table assoc-ref bignum? bytevector-for-each call-with-string-input-port
          call-with-string-io current-directory digit->integer expand-path fasl-read fasl-write fast-equal?
          file->list file->string file-newer? format get-command-line get-timeofday hashtable-for-each host-os
          include kelp-executable-path library-path make-compiler-instruction make-file-options make-instruction
          os-constant p print read-line readdir regexp-replace-all rxmatch set-current-directory!
          set-source-info! set-symbol-value! source-info standard-library-path stat-mtime string->regexp
          string-split symbol-value sys-display time time-usage ungensym write-to-file))
 (library (system) () hidden
   (names %ffi-call->double %ffi-call->int %ffi-call->string-or-zero %ffi-call->void %ffi-call->void*
          %ffi-lookup %ffi-open %ffi-pointer->string %ffi-pointer-ref %ffi-supported? %fork %pipe %spawn
          %waitpid call-process expand-path get-environment-variable get-environment-variables get-output-string
          local-tz-offset make-client-socket make-parameter make-server-socket microseconds open-output-string
          parameterize socket-accept socket-close socket-port socket-recv socket-recv! socket-send
          socket-shutdown socket?))
 (kinds
  (core-macro and case-lambda foreign-call if lambda letrec letrec* or quote record-constructor-descriptor
              record-type-descriptor syntax syntax-case type-descriptor)
  (macro ... => _ assert buffer-mode case cond define-condition-type define-enumeration define-record-type
         define-struct delay do else endianness eol-style error-handling-mode fields file-options guard
         identifier-syntax immutable include let let* let*-values let-values mutable nongenerative opaque
         parameterize parent parent-rtd protocol quasiquote quasisyntax sealed syntax-rules time trace-define
         trace-lambda unless unquote unquote-splicing unsyntax unsyntax-splicing when with-syntax)
  (special define define-syntax begin set! let-syntax letrec-syntax module import library)
  ($core-rtd &condition &message &warning &serious &error &violation &assertion &irritants &who
              &non-continuable &implementation-restriction &lexical &syntax &undefined &i/o &i/o-read
              &i/o-write &i/o-invalid-position &i/o-filename &i/o-file-protection &i/o-file-is-read-only
              &i/o-file-already-exists &i/o-file-does-not-exist &i/o-port &i/o-decoding &i/o-encoding
              &no-infinities &no-nans))
 (locations
  (prefixed condition/ &assertion-rcd &assertion-rtd &condition-rcd &condition-rtd &error-rcd &error-rtd
            &i/o-decoding-rcd &i/o-decoding-rtd &i/o-encoding-rcd &i/o-encoding-rtd
            &i/o-file-already-exists-rcd &i/o-file-already-exists-rtd &i/o-file-does-not-exist-rcd
            &i/o-file-does-not-exist-rtd &i/o-file-is-read-only-rcd &i/o-file-is-read-only-rtd
            &i/o-file-protection-rcd &i/o-file-protection-rtd &i/o-filename-rcd &i/o-filename-rtd
            &i/o-invalid-position-rcd &i/o-invalid-position-rtd &i/o-port-rcd &i/o-port-rtd &i/o-rcd
            &i/o-read-rcd &i/o-read-rtd &i/o-rtd &i/o-write-rcd &i/o-write-rtd &implementation-restriction-rcd
            &implementation-restriction-rtd &irritants-rcd &irritants-rtd &lexical-rcd &lexical-rtd
            &message-rcd &message-rtd &no-infinities-rcd &no-infinities-rtd &no-nans-rcd &no-nans-rtd
            &non-continuable-rcd &non-continuable-rtd &serious-rcd &serious-rtd &syntax-rcd &syntax-rtd
            &undefined-rcd &undefined-rtd &violation-rcd &violation-rtd &warning-rcd &warning-rtd &who-rcd
            &who-rtd)
  (same assertion-error assertion-violation? bound-identifier=? condition-irritants condition-message
        condition-who datum->syntax environment error? free-identifier=? generate-temporaries
        i/o-decoding-error? i/o-encoding-error-char i/o-encoding-error? i/o-error-filename i/o-error-port
        i/o-error-position i/o-error? i/o-file-already-exists-error? i/o-file-does-not-exist-error?
        i/o-file-is-read-only-error? i/o-file-protection-error? i/o-filename-error? i/o-invalid-position-error?
        i/o-port-error? i/o-read-error? i/o-write-error? identifier? implementation-restriction-violation?
        interaction-environment irritants-condition? lexical-violation? library-path make-assertion-violation
        make-error make-i/o-decoding-error make-i/o-encoding-error make-i/o-error
        make-i/o-file-already-exists-error make-i/o-file-does-not-exist-error make-i/o-file-is-read-only-error
        make-i/o-file-protection-error make-i/o-filename-error make-i/o-invalid-position-error
        make-i/o-port-error make-i/o-read-error make-i/o-write-error make-implementation-restriction-violation
        make-irritants-condition make-lexical-violation make-message-condition make-no-infinities-violation
        make-no-nans-violation make-non-continuable-violation make-parameter make-serious-condition
        make-syntax-violation make-undefined-violation make-variable-transformer make-violation make-warning
        make-who-condition message-condition? no-infinities-violation? no-nans-violation?
        non-continuable-violation? null-environment scheme-report-environment serious-condition? syntax->datum
        syntax-dispatch syntax-violation syntax-violation-form syntax-violation-subform syntax-violation?
        undefined-violation? violation? warning? who-condition?)
  (at (command-line driver/command-line) (eval expand/eval) (load driver/load) (syntax-error expand/syntax-error))))
