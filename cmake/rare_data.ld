/* Zeroed data no call touches, after all the rest: the C library's table
   of thread-specific keys (16 KB; the door makes no such key), its list of
   fork handlers (the door registers none), its profiling, locale-archive,
   message-catalogue and time-zone state (the door reads its zone itself),
   and the console library's state for a console that a call without the
   sysop's screen never starts.  Among the data every call touches, they
   would take pages of private memory that the data around them cannot
   use. */
SECTIONS
{
  .bss.rare (NOLOAD) :
  {
    *libc.a:pthread_keys.o(.bss .bss.*)
    *libc.a:register-atfork.o(.bss .bss.*)
    *libc.a:profil.o(.bss .bss.*)
    *libc.a:dl-profile.o(.bss .bss.*)
    *libc.a:loadarchive.o(.bss .bss.*)
    *libc.a:finddomain.o(.bss .bss.*)
    *libc.a:tzset.o(.bss .bss.*)
    *libc.a:tzfile.o(.bss .bss.*)
    *libncursesw.a:lib_tstp.o(.bss .bss.*)
    *libtinfo.a:lib_acs.o(.bss .bss.*)
    *libtinfo.a:lib_setup.o(.bss .bss.*)
  }
}
INSERT AFTER .bss;
