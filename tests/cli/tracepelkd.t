tracepelkd schedules the daemon's tracing with a marker file, or sends one
260-byte trace command to the daemon's trace socket and copies its answer.
The simulated host stands in for the daemon (qrelsim trace).

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/empty.json"
  $ printf 'tracing is on\n' > answer
  $ qrelsim trace answer "$PWD/answer"
  $ sent() { qrelsim trace received | sed -n '2p'; }

Usage, and what the options are missing or get wrong.

  $ qrelioctl tracepelkd -h
  Trace pelkd process.
  
  Usage: qrelioctl tracepelkd <options>
      -h          : this help message
      -e          : enable tracing pelkd
      -q          : disable tracing pelkd
      -s          : tracing status
      -c <string> : execute a trace command. for list of available
                    commands, try '-c help'
      -o          : turn on a trace feature
      -v<number>  : verbose log level for log commands
      -m <string> : verbose log component name or id
  $ qrelioctl tracepelkd | head -1; echo "exit ${PIPESTATUS[0]}"
  ERROR: missing trace command
  Trace pelkd process.
  exit 1
  $ qrelioctl tracepelkd -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]
  $ qrelioctl tracepelkd -c a
  ERROR: invalid trace command `a'.
  Available trace commands are:
             status (A): tracing status
               exit (B): stop tracing
                log (C): set process log level
            lib-log (D): set library log level
          save-rule (E): save binary ruleset config
          dump-rule (F): dump ruleset config
    save-spoofguard (G): save binary spoofguard config
    dump-spoofguard (H): dump spoofguard config
        save-filter (I): save binary filter config
        dump-filter (J): dump filter config
          save-flow (K): save flow config
          dump-flow (L): dump flow config
     save-threshold (M): save threshold config
     dump-threshold (N): dump threshold config
           save-msg (O): save manager message
        tune-l2rule (P): tune l2 rule optimization
        tune-l3rule (Q): tune l3 rule optimization
       save-gconfig (R): save global config
       dump-gconfig (S): dump global config
    tune-scontainer (T): tune shared container
      dump-cservice (U): dump container service
         dump-spset (V): dump service profile set
         dump-siset (W): dump service instance set
               help (?): this help message
  [1]
  $ qrelioctl tracepelkd -s -v10
  ERROR: invalid log level 10
  [1]
  $ qrelioctl tracepelkd -s -v-1
  ERROR: invalid log level -1
  [1]
  $ qrelioctl tracepelkd -s -m nothing
  ERROR: bad component id nothing
  [1]

help and ? list the commands, connect to nothing and end with 1.

  $ qrelioctl tracepelkd -c help > list; echo "exit $?"; diff list <(qrelioctl tracepelkd -c '?')
  exit 1
  $ head -3 list; tail -1 list; wc -l < list
  Available trace commands are:
             status (A): tracing status
               exit (B): stop tracing
               help (?): this help message
  25

The bytes sent: 't', 'c', the command code, a line feed, the argument byte,
the component byte, then zeros.

  $ qrelioctl tracepelkd -s
  tracing is on
  $ sent
  0000: 74 63 41 0a 00 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl tracepelkd -c status > /dev/null && sent
  0000: 74 63 41 0a 00 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl tracepelkd -c STATUS > /dev/null && sent
  0000: 74 63 41 0a 00 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl tracepelkd -c A > /dev/null && sent
  0000: 74 63 41 0a 00 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl tracepelkd -q > /dev/null && sent
  0000: 74 63 42 0a 00 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl tracepelkd -c lib-log -m filter -v > /dev/null && sent
  0000: 74 63 44 0a 31 10 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl tracepelkd -c log -v3 > /dev/null && sent
  0000: 74 63 43 0a 33 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl tracepelkd -c tune-l2rule -o > /dev/null && sent
  0000: 74 63 50 0a 01 00 00 00 00 00 00 00 00 00 00 00
  $ qrelioctl tracepelkd -c save-rule -o > /dev/null && sent
  0000: 74 63 45 0a 00 00 00 00 00 00 00 00 00 00 00 00
  $ qrelsim trace received | tail -2
  00f0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
  0100: 00 00 00 00

A long answer arrives whole, in pieces of at most 1024 bytes.

  $ python3 -c 'print("x" * 2999)' > long
  $ qrelsim trace answer "$PWD/long"
  $ qrelioctl tracepelkd -s | cmp - long && echo same
  same

A reset in the middle of the answer: what came is printed, then the receive
error, and the command fails.

  $ qrelsim trace reset "$PWD/long"
  $ qrelioctl tracepelkd -s > part 2> err; echo "exit $?"
  exit 1
  $ cut -d: -f1-2 err; test $(wc -c < part) -lt 3000 && echo short
  ERROR: failed to receive data
  short

A peer that closes without reading: the command fails or ends, never by a
signal.  No listener, or no socket at all: the connect fails.

  $ qrelsim trace close
  $ for i in 1 2 3 4 5; do qrelioctl tracepelkd -s > /dev/null 2>&1; echo $?; done | awk '$1 > 1'
  $ qrelsim trace nolisten
  $ qrelioctl tracepelkd -s
  ERROR: failed to connect trace ctrl socket: Connection refused
  [1]
  $ qrelsim trace off
  $ qrelioctl tracepelkd -s
  ERROR: failed to connect trace ctrl socket: No such file or directory
  [1]

-e creates the marker file (mode 0644) and stops reading options; a second
-e finds it there.

  $ mkdir -p /etc/ostrel/pelkd
  $ qrelioctl tracepelkd -e -x
  pelkd trace is scheduled to start shortly. please check pelkd.log to confirm.
  $ stat -c %a /etc/ostrel/pelkd/enable_trace
  644
  $ qrelioctl tracepelkd -e
  ERROR: failed to enable trace: File exists
  [1]
