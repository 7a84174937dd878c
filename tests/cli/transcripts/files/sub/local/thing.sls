(library (local thing)
  (export where)
  (import (rnrs))
  (define where "beside the program"))
