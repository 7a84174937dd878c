(import (rnrs) (no such-lib))
(display "not reached")
