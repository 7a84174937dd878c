;; This file begins with a UTF-8 byte-order mark, which the loader skips.
(display "read after the mark")
(newline)
