A simulated host that misbehaves: every device call it breaks fails with an
error line and exit status 1, never a hang or a crash.

  $ . "$TESTDIR/lib.sh"

The host dies while a device open is under way.

  $ misbehaving_start die-at-open
  $ qrelioctl getfilters
  ERROR: failed to open device /dev/qrel: Input/output error
  [1]

Its socket is left behind with nobody listening.

  $ qrelioctl getfilters
  ERROR: failed to open device /dev/qrel: Connection refused
  [1]

The host dies in the middle of a request.

  $ misbehaving_start die-at-request
  $ qrelioctl getfilters
  ERROR: ioctl cmd 20 failed on device 3: Input/output error
  [1]

It answers with bytes that are not an answer.

  $ misbehaving_start garbage
  $ qrelioctl getfilters
  ERROR: ioctl cmd 20 failed on device 3: Input/output error
  [1]

It answers with a block and a buffer far larger than it was sent: nothing of
that reaches the caller's memory.

  $ misbehaving_start oversized
  $ qrelioctl getfilters
  ERROR: ioctl cmd 20 failed on device 3: Input/output error
  [1]
