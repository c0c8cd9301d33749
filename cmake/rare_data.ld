/* Zeroed data no call touches, after all the rest: the C library's table
   of thread-specific keys (16 KB; the door makes no such key).  Among the
   data every call touches, it would take a page of private memory of its
   own that the data around it cannot use. */
SECTIONS
{
  .bss.rare (NOLOAD) :
  {
    *libc.a:pthread_keys.o(.bss .bss.*)
  }
}
INSERT AFTER .bss;
