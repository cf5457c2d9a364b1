Configuration files are read and replaced only as regular files, within
bounds: a path that is no configuration file ends every loader and saver
promptly with its error and exit status 1, and saves that race each other
leave one writer's whole file.

  $ . "$TESTDIR/lib.sh"
  $ . "$TESTDIR/config-files.sh"
  $ sim_start "$HOSTS/flows.json"
  $ cd "$QREL_CASE_WORK"
  $ S="$TESTDIR/services" T=/etc/ostrel/qrel_tarn && mkdir -p $T
  $ (cd "$QREL_SOURCE_DIR" && protoc --proto_path=. --encode=tarn.ServiceInstanceSet \
  >   lib/qrelfwlib/tarn.proto) < $S/instance-set.txtpb > $T/qrel_SIset.dat
  $ python3 "$TESTDIR/frame-records.py" ServiceProfileNormalized $S/profile-a.txtpb \
  >   $S/profile-b.txtpb > $T/qrel_SP.dat

The paths: a directory, a FIFO nobody writes, two devices, a 3 GiB sparse
file, a stream under 1 MB that inflates past 256 MiB, and a sound stream that
announces 4 GiB.

  $ mkdir adir && mkfifo fifo && truncate -s 3G huge.dat
  $ python3 -c '
  > import struct, sys, zlib
  > z = zlib.compressobj(9)
  > out = b"".join(z.compress(bytes(1 << 20)) for _ in range(257)) + z.flush()
  > sys.stdout.buffer.write(struct.pack("<II", 0x1F8B1F8B, 4096) + out)' > bomb.dat
  $ encode SpoofguardSet spoofguard.txtpb | python3 -c '
  > import struct, sys, zlib
  > d = sys.stdin.buffer.read()
  > sys.stdout.buffer.write(struct.pack("<II", 0x1F8B1F8B, 0xFFFFFFFF) + zlib.compress(d, 9))' > lying.dat
  $ ls -s bomb.dat | awk '$1 < 1024 { print "small" }'
  small

Every loader refuses each of them with its usual error (loadflowexclusion
has none of its own); a timeout of minutes would end a loader that blocked.

  $ for cmd in loadthresholds loadflowexclusion loadipfixconfig loadserviceinstance \
  >            loadserviceprofile loadruleset loadcontainerset loadspoofguard; do
  >   for p in missing adir fifo /dev/zero /dev/full huge.dat bomb.dat; do
  >     timeout 300 qrelioctl $cmd -f $p > /dev/null 2> err
  >     echo "$cmd $p: exit $? $(cat err)"
  >   done
  > done
  loadthresholds missing: exit 1 ERROR: failed to load thresholds file: cannot load file
  loadthresholds adir: exit 1 ERROR: failed to load thresholds file: cannot load file
  loadthresholds fifo: exit 1 ERROR: failed to load thresholds file: cannot load file
  loadthresholds /dev/zero: exit 1 ERROR: failed to load thresholds file: cannot load file
  loadthresholds /dev/full: exit 1 ERROR: failed to load thresholds file: cannot load file
  loadthresholds huge.dat: exit 1 ERROR: failed to load thresholds file: cannot load file
  loadthresholds bomb.dat: exit 1 ERROR: failed to load thresholds file: parsing error
  loadflowexclusion missing: exit 1 
  loadflowexclusion adir: exit 1 
  loadflowexclusion fifo: exit 1 
  loadflowexclusion /dev/zero: exit 1 
  loadflowexclusion /dev/full: exit 1 
  loadflowexclusion huge.dat: exit 1 
  loadflowexclusion bomb.dat: exit 1 
  loadipfixconfig missing: exit 1 ERROR: failed to load ipfix config file: cannot load file
  loadipfixconfig adir: exit 1 ERROR: failed to load ipfix config file: cannot load file
  loadipfixconfig fifo: exit 1 ERROR: failed to load ipfix config file: cannot load file
  loadipfixconfig /dev/zero: exit 1 ERROR: failed to load ipfix config file: cannot load file
  loadipfixconfig /dev/full: exit 1 ERROR: failed to load ipfix config file: cannot load file
  loadipfixconfig huge.dat: exit 1 ERROR: failed to load ipfix config file: cannot load file
  loadipfixconfig bomb.dat: exit 1 ERROR: failed to load ipfix config file: invalid input buffer
  loadserviceinstance missing: exit 1 ERROR: failed to load service instance file: cannot load file
  loadserviceinstance adir: exit 1 ERROR: failed to load service instance file: cannot load file
  loadserviceinstance fifo: exit 1 ERROR: failed to load service instance file: cannot load file
  loadserviceinstance /dev/zero: exit 1 ERROR: failed to load service instance file: cannot load file
  loadserviceinstance /dev/full: exit 1 ERROR: failed to load service instance file: cannot load file
  loadserviceinstance huge.dat: exit 1 ERROR: failed to load service instance file: cannot load file
  loadserviceinstance bomb.dat: exit 1 ERROR: failed to load service instance file: invalid lib handle
  loadserviceprofile missing: exit 1 ERROR: failed to load service profile file: cannot load file
  loadserviceprofile adir: exit 1 ERROR: failed to load service profile file: cannot load file
  loadserviceprofile fifo: exit 1 ERROR: failed to load service profile file: cannot load file
  loadserviceprofile /dev/zero: exit 1 ERROR: failed to load service profile file: cannot load file
  loadserviceprofile /dev/full: exit 1 ERROR: failed to load service profile file: cannot load file
  loadserviceprofile huge.dat: exit 1 ERROR: failed to load service profile file: cannot load file
  loadserviceprofile bomb.dat: exit 1 ERROR: failed to load service profile file: invalid lib handle
  loadruleset missing: exit 1 ERROR: failed to load ruleset file: cannot load file
  loadruleset adir: exit 1 ERROR: failed to load ruleset file: cannot load file
  loadruleset fifo: exit 1 ERROR: failed to load ruleset file: cannot load file
  loadruleset /dev/zero: exit 1 ERROR: failed to load ruleset file: cannot load file
  loadruleset /dev/full: exit 1 ERROR: failed to load ruleset file: cannot load file
  loadruleset huge.dat: exit 1 ERROR: failed to load ruleset file: parsing error
  loadruleset bomb.dat: exit 1 ERROR: failed to load ruleset file: parsing error
  loadcontainerset missing: exit 1 ERROR: failed to load container set file: cannot load file
  loadcontainerset adir: exit 1 ERROR: failed to load container set file: cannot load file
  loadcontainerset fifo: exit 1 ERROR: failed to load container set file: cannot load file
  loadcontainerset /dev/zero: exit 1 ERROR: failed to load container set file: cannot load file
  loadcontainerset /dev/full: exit 1 ERROR: failed to load container set file: cannot load file
  loadcontainerset huge.dat: exit 1 ERROR: failed to load container set file: parsing error
  loadcontainerset bomb.dat: exit 1 ERROR: failed to load container set file: parsing error
  loadspoofguard missing: exit 1 ERROR: failed to load spoofguard file: cannot load file
  loadspoofguard adir: exit 1 ERROR: failed to load spoofguard file: cannot load file
  loadspoofguard fifo: exit 1 ERROR: failed to load spoofguard file: cannot load file
  loadspoofguard /dev/zero: exit 1 ERROR: failed to load spoofguard file: cannot load file
  loadspoofguard /dev/full: exit 1 ERROR: failed to load spoofguard file: cannot load file
  loadspoofguard huge.dat: exit 1 ERROR: failed to load spoofguard file: parsing error
  loadspoofguard bomb.dat: exit 1 ERROR: failed to load spoofguard file: parsing error

A wrong announced length does not stop a sound stream.

  $ qrelioctl loadspoofguard -f lying.dat | head -4
  Loading spoofguard file: lying.dat
  ##################################################
  #            spoofguard message dump             #
  ##################################################

A stream may produce no more than it announces: one that goes on past its
recorded length is refused, and the system log names the file and both
lengths.

  $ encode SpoofguardSet spoofguard.txtpb | python3 -c '
  > import struct, sys, zlib
  > d = sys.stdin.buffer.read()
  > sys.stdout.buffer.write(struct.pack("<II", 0x1F8B1F8B, len(d) - 1) + zlib.compress(d, 9))' > short.dat
  $ syslog_take > /dev/null
  $ qrelioctl loadspoofguard -f short.dat
  Loading spoofguard file: short.dat
  ERROR: failed to load spoofguard file: parsing error (no-eol)
  [1]
  $ syslog_take | grep announces
  [WARN] config file short.dat announces 449 bytes and inflates to 450 bytes

A small stream that announces 4 GiB and inflates past 256 MiB is refused
holding no more than the limit and one step of output (4 MiB): the peak
grows by less than 300 MiB over a load that fails at once, which leaves
room for the sanitizers' shadow of the build under test.

  $ python3 -c '
  > import struct, sys, zlib
  > z = zlib.compressobj(9)
  > out = b"".join(z.compress(bytes(1 << 20)) for _ in range(300)) + z.flush()
  > sys.stdout.buffer.write(struct.pack("<II", 0x1F8B1F8B, 0xFFFFFFFF) + out)' > bomb4g.dat
  $ peak() { python3 -c '
  > import resource, subprocess, sys
  > subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
  > print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)' "$@"; }
  $ bare=$(peak qrelioctl loadruleset -f missing) && bomb=$(peak qrelioctl loadruleset -f bomb4g.dat)
  $ qrelioctl loadruleset -f bomb4g.dat
  Loading ruleset file: bomb4g.dat
  ERROR: failed to load ruleset file: parsing error
  [1]
  $ test $((bomb - bare)) -lt 300 && echo "within the limit and one step" || echo "grew $((bomb - bare)) MiB"
  within the limit and one step

Savers refuse a target that is no regular file, naming it, and create
nothing beside it.

  $ for p in adir fifo /dev/zero /dev/full; do
  >   timeout 300 qrelioctl getflowexclusion -e $p > /dev/null
  >   echo "exit $?"
  >   timeout 300 qrelioctl setflowexclusion -e $p -F '||0x0800|||||||'
  >   echo "exit $?"
  > done
  ERROR: failed to save flow exclusion config file: adir
  exit 1
  ERROR: failed to save flow exclusion config file: adir
  exit 1
  ERROR: failed to save flow exclusion config file: fifo
  exit 1
  ERROR: failed to save flow exclusion config file: fifo
  exit 1
  ERROR: failed to save flow exclusion config file: /dev/zero
  exit 1
  ERROR: failed to save flow exclusion config file: /dev/zero
  exit 1
  ERROR: failed to save flow exclusion config file: /dev/full
  exit 1
  ERROR: failed to save flow exclusion config file: /dev/full
  exit 1
  $ ls -d adir* fifo* /dev/zero.* /dev/full.* 2>/dev/null || true
  adir
  fifo

An empty file name is refused before anything is made.

  $ mkdir unnamed && cd unnamed
  $ timeout 300 qrelioctl getflowexclusion -e '' > /dev/null; echo "exit $?"
  ERROR: failed to save flow exclusion config file: 
  exit 1
  $ timeout 300 qrelioctl setflowexclusion -e '' -F '||0x0800|||||||'; echo "exit $?"
  ERROR: failed to save flow exclusion config file: 
  exit 1
  $ ls -A
  $ cd ..

Sixteen saves racing for one path, round after round: every writer
succeeds and the file is always one writer's whole output.

  $ spec() { echo "|||10.0.$1.0/24||tcp||||"; }
  $ for i in $(seq 16); do
  >   qrelioctl setflowexclusion -e ref$i.dat -F "$(spec $i)" > /dev/null || echo "ref $i failed"
  > done
  $ for round in 1 2 3 4 5; do
  >   writers=
  >   for i in $(seq 16); do
  >     (qrelioctl setflowexclusion -e same.dat -F "$(spec $i)" > /dev/null || echo "writer $i failed") &
  >     writers="$writers $!"
  >   done
  >   wait $writers
  >   match=no
  >   for i in $(seq 16); do cmp -s same.dat ref$i.dat && match=yes; done
  >   echo "round $round: $match"
  > done
  round 1: yes
  round 2: yes
  round 3: yes
  round 4: yes
  round 5: yes
  $ qrelioctl loadflowexclusion -f same.dat | sed -n 6p
  Flow exclusion count        : 1

The racing saves leave the file and its backup, nothing else.

  $ ls same.dat*
  same.dat
  same.dat.old
