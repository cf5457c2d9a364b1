# Shell helpers of the golden cases that print configuration files; a case
# sources it after lib.sh.  Fixtures are protobuf text under config/, encoded
# by protoc; the compressed file form is made by python's zlib.

# encode MESSAGE_TYPE FIXTURE: the plain message on standard output.
encode() {
  protoc --proto_path="$QREL_SOURCE_DIR" --encode="tarn.$1" \
    "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto" <"$TESTDIR/config/$2"
}

# compress [LEVEL]: the file form (magic, length, zlib stream) of standard input.
compress() {
  python3 -c '
import struct, sys, zlib
data = sys.stdin.buffer.read()
sys.stdout.buffer.write(struct.pack("<II", 0x1F8B1F8B, len(data)) + zlib.compress(data, int(sys.argv[1])))
' "${1:-9}"
}

# decode MESSAGE_TYPE FILE: protoc's text of a plain or compressed file.
decode() {
  python3 -c '
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
if len(data) > 8 and struct.unpack_from("<I", data)[0] == 0x1F8B1F8B:
    data = zlib.decompress(data[8:])
sys.stdout.buffer.write(data)
' "$2" | protoc --proto_path="$QREL_SOURCE_DIR" --decode="tarn.$1" \
    "$QREL_SOURCE_DIR/lib/qrelfwlib/tarn.proto"
}

PBEVAL="$QREL_BUILD_DIR/tests/tools/pbeval/pbeval"
