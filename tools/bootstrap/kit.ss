;; Loads the bootstrap kit into the host Scheme; KELP_TOP names the
;; repository's top directory.
(define kit-top (or (getenv "KELP_TOP") "."))
(load (string-append kit-top "/tools/bootstrap/natives.ss"))
(load (string-append kit-top "/tools/bootstrap/fasl.ss"))
(load (string-append kit-top "/tools/bootstrap/host.ss"))
(load-compiler! kit-top (compiler-source-files kit-top))
