(import (rnrs))
(write (command-line))
(newline)
