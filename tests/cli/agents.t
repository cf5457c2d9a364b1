createagent and destroyagent add and remove the module's filter agents.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/services.json"

Usage: -h succeeds; an unknown option or a missing -a fails.

  $ qrelioctl createagent -h
  Create an agent.
  
  Usage: qrelioctl createagent <options>
      -a <string> : agent name
      -h          : this help message
  $ qrelioctl destroyagent -h
  Destroy an agent.
  
  Usage: qrelioctl destroyagent <options>
      -a <string> : agent name
      -h          : this help message
  $ qrelioctl createagent -x
  qrelioctl: invalid option -- 'x'
  Create an agent.
  
  Usage: qrelioctl createagent <options>
      -a <string> : agent name
      -h          : this help message
  [1]
  $ qrelioctl destroyagent
  Destroy an agent.
  
  Usage: qrelioctl destroyagent <options>
      -a <string> : agent name
      -h          : this help message
  [1]

An agent is created and destroyed; the module's state shows it.

  $ qrelioctl createagent -a tapper
  $ qrelsim show | sed -n '/"agents"/,/]/p'
    "agents": [
      "ostrel-sfw",
      "tapper"
    ],
  $ qrelioctl destroyagent -a tapper
  $ qrelsim show | sed -n '/"agents"/,/]/p'
    "agents": [
      "ostrel-sfw"
    ],

The name travels NUL-padded in a 100-byte block with header length 100.

  $ qrelioctl createagent -a tapper
  $ qrelsim received 23 | sed -n '2p' | cut -c1-41
  0000: 17 00 00 00 00 00 00 00 64 00 00 00
  $ qrelsim received 23 | sed -n '4,5p;11p'
  block (100 bytes)
  0000: 74 61 70 70 65 72 00 00 00 00 00 00 00 00 00 00
  0060: 00 00 00 00

A name of 99 characters is taken; of 100 refused before any request.

  $ qrelioctl createagent -a $(printf 'a%.0s' $(seq 99))
  $ qrelioctl createagent -a $(printf 'a%.0s' $(seq 100))
  ERROR: invalid agent name aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
  [1]
  $ qrelsim show | grep -o '"a\+"' | awk '{ print length($0) - 2 }'
  99

The module refuses what it cannot do: the device call's error is reported.

  $ qrelioctl createagent -a tapper
  ERROR: ioctl cmd 23 failed on device 3: File exists
  [1]
  $ qrelioctl destroyagent -a nobody
  ERROR: ioctl cmd 24 failed on device 3: No such file or directory
  [1]
  $ qrelsim fault 24 errno 16
  $ qrelioctl destroyagent -a tapper
  ERROR: ioctl cmd 24 failed on device 3: Device or resource busy
  [1]

The status word is not what these commands look at: only the call's result.

  $ qrelsim fault 23 status 5
  $ qrelioctl createagent -a status-ignored
  $ qrelsim fault 23 errno 12
  $ qrelioctl createagent -a other
  ERROR: ioctl cmd 23 failed on device 3: Cannot allocate memory
  [1]
