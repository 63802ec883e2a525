# cmake -DSTOPPER=<file> -DOUTPUT=<file.cpp> -P StopperDigest.cmake writes the source that gives
# a controller program the SHA-256 of the one stopper it will run elevated.
file(SHA256 ${STOPPER} digest)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes ${digest})
get_filename_component(name ${STOPPER} NAME)
file(WRITE ${OUTPUT}.new "// SHA-256 of ${name}, written by the build.\n#include \"ShippedStopper.h\"\n\nconst Sha256 kShippedStopperSha256{${bytes}};\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
