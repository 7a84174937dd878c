(import (rnrs))
(car 5)
