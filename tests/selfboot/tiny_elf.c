/* A small SH-4 program for the ELF conversion tests: code, read-only data and data. */
static const char banner[] = "wyvernkiln test program";
int counter = 7;

void _start(void) {
    volatile const char* p = banner;
    for (;;) counter += *p++;
}
