// A static library with resources of its own (static_part.rc).
int NvrcStaticPartLinked() { return 1; }
