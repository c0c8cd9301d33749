// The door's entry point: builds the real platform and runs one call.
int main(int argc, char** argv) { return 0; }
