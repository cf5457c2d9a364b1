setthresholds and getthresholds: the module's CPU and connections-per-second
event thresholds, and the memory figures of the host's heap-statistics script
(the private world's stand-in prints the host file's "heapStats").

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/flows.json"

Usage texts; getthresholds reads only its first option.

  $ qrelioctl setthresholds -h
  Set the event thresholds for CPU, Memory and CPS.
  
  Usage: qrelioctl setthresholds <options>
      -c <number> : Percent number to raise CPU threshold cross event
      -p <number> : CPS Number to raise CPS threshold cross event
      -h          : this help message
  $ qrelioctl getthresholds -h -x
  Get the event thresholds for CPU, Memory and CPS.
  
  Usage: qrelioctl getthresholds <options>
      -h          : this help message
  $ qrelioctl getthresholds -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]
  $ qrelioctl setthresholds -x > /dev/null
  qrelioctl: invalid option -- 'x'
  [1]

What the host holds, with one heap line of available 100 and size 200.

  $ qrelioctl getthresholds
  CPU                             
  Configured threshold %           : 80
  Current usage %                  : 12
  CPS                             
  Configured threshold             : 5000
  Memory                          
  Configured threshold %           : 90
  Current usage %                  : 50
  Total Max Available              : 100
  Total Max Size                   : 200

CPU values: 101 and -1 are refused with the value, digits followed by
letters are taken as the digits, text without digits is refused, a value
beyond 32 bits is a range error rather than a truncated one.

  $ qrelioctl setthresholds -c 101
  ERROR: Invalid entry 101.
  [1]
  $ qrelioctl setthresholds -c -1
  ERROR: Invalid entry -1.
  [1]
  $ qrelioctl setthresholds -c abc
  ERROR: No digits were found
  [1]
  $ qrelioctl setthresholds -c 4294967346
  strtol: Numerical result out of range
  [1]
  $ qrelioctl setthresholds -c 99999999999999999999
  strtol: Numerical result out of range
  [1]
  $ qrelioctl setthresholds
  ERROR: CPU or CPS threshold value not provided.
  [1]
  $ qrelioctl setthresholds -c 50abc
  $ qrelsim received 28 | sed -n '4,5p'
  block (8 bytes)
  0000: 01 32 00 00 00 00 00 00

CPS: 100000 is the largest taken; above it, or negative, is refused.  Only
the given value's bit is set, and the host keeps the other value.

  $ qrelioctl setthresholds -p 100001
  ERROR: Invalid entry 100001. Try 0 to 100000
  [1]
  $ qrelioctl setthresholds -p -5
  ERROR: Invalid entry -5. Try 0 to 100000
  [1]
  $ qrelioctl setthresholds -p 100000
  $ qrelsim received 28 | sed -n '4,5p'
  block (8 bytes)
  0000: 02 00 00 00 a0 86 01 00
  $ qrelioctl getthresholds
  CPU                             
  Configured threshold %           : 50
  Current usage %                  : 12
  CPS                             
  Configured threshold             : 100000
  Memory                          
  Configured threshold %           : 90
  Current usage %                  : 50
  Total Max Available              : 100
  Total Max Size                   : 200

The heap script's output: two lines sum; each reads as "%llu,%llu" does
(blanks and a plus before a number, anything after the second), but a
semicolon, a blank before the comma or a minus is an unexpected format; a size total of 0, or more available than the size, shows usage 0;
a line break only, output cut at 1024 bytes, and totals beyond 64 bits are
unexpected formats;
empty output, or no script at all, cannot be run.

  $ heap() {
  >   python3 -c '
  > import json, sys
  > host = json.load(open(sys.argv[1]))
  > host["heapStats"] = sys.argv[2]
  > if sys.argv[2] == "none": del host["heapStats"]
  > json.dump(host, open(sys.argv[3], "w"))' "$HOSTS/flows.json" "$1" "$QREL_CASE_WORK/heap.json"
  >   sim_load "$QREL_CASE_WORK/heap.json"
  > }
  $ heap $'100,200\n300,400\n'; qrelioctl getthresholds | tail -3
  Current usage %                  : 33
  Total Max Available              : 400
  Total Max Size                   : 600
  $ heap $'100;200\n'; qrelioctl getthresholds | tail -1
  Heap stats output (100;200) in unexpected format.
  $ heap $' 100, +200 kB\n'; qrelioctl getthresholds | tail -3
  Current usage %                  : 50
  Total Max Available              : 100
  Total Max Size                   : 200
  $ heap $'100 ,200\n'; qrelioctl getthresholds | tail -1
  Heap stats output (100 ,200) in unexpected format.
  $ heap $'-100,200\n'; qrelioctl getthresholds | tail -1
  Heap stats output (-100,200) in unexpected format.
  $ heap $'100,200\nfree,all\n'; qrelioctl getthresholds | tail -1
  Heap stats output (free,all) in unexpected format.
  $ heap $'0,0\n'; qrelioctl getthresholds | tail -3
  Current usage %                  : 0
  Total Max Available              : 0
  Total Max Size                   : 0
  $ heap $'300,200\n'; qrelioctl getthresholds | tail -3
  Current usage %                  : 0
  Total Max Available              : 300
  Total Max Size                   : 200
  $ heap $'18446744073709551615,18446744073709551615\n'; qrelioctl getthresholds | tail -3
  Current usage %                  : 0
  Total Max Available              : 18446744073709551615
  Total Max Size                   : 18446744073709551615
  $ heap $'18446744073709551615,1\n1,1\n'; qrelioctl getthresholds | tail -1
  Heap stats output (1,1) in unexpected format.
  $ heap $'100,200'; qrelioctl getthresholds | tail -3
  Current usage %                  : 50
  Total Max Available              : 100
  Total Max Size                   : 200
  $ heap $'\n'; qrelioctl getthresholds | tail -1
  Heap stats output () in unexpected format.
  $ heap "$(printf '1,2\n%.0s' $(seq 300))"; qrelioctl getthresholds | grep Heap
  Heap stats output (1,2
  $ heap ''; qrelioctl getthresholds | tail -1
  Failed to run /bin/qrel_heap_stats.sh
  $ heap none; qrelioctl getthresholds | tail -1
  Failed to run /bin/qrel_heap_stats.sh
  $ heap $'100,200\n'; rm /bin/qrel_heap_stats.sh; qrelioctl getthresholds | tail -1
  Failed to run /bin/qrel_heap_stats.sh

A status the module answers is not looked at; a failed request ends the
command.

  $ qrelsim fault 29 status 22; qrelioctl getthresholds | head -2
  CPU                             
  Configured threshold %           : 0
  $ qrelsim fault 28 errno 5; qrelioctl setthresholds -c 10
  ERROR: ioctl cmd 28 failed on device 3: Input/output error
  [1]
