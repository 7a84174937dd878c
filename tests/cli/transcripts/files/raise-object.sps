(import (rnrs))
(raise 'oops)
