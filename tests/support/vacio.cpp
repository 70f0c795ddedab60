// keeps a support library valid while it has no other source
