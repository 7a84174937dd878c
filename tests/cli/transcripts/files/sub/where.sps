(import (rnrs) (local thing))
(display where)
(newline)
