loadserviceinstance and loadserviceprofile print the saved service-insertion
files: the instance set, and the profile sets with the profiles and instances
they are loaded with.  The files are made here: text-form messages encoded by
protoc, the framed ones by frame-records.py.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/services.json"
  $ S="$TESTDIR/services" T=/etc/ostrel/qrel_tarn
  $ encode() { (cd "$QREL_SOURCE_DIR" && protoc --proto_path=. --encode=tarn.$1 lib/qrelfwlib/tarn.proto); }
  $ frame() { python3 "$TESTDIR/frame-records.py" "$@"; }
  $ mkdir -p $T
  $ encode ServiceInstanceSet < $S/instance-set.txtpb > $T/qrel_SIset.dat
  $ frame ServiceProfileNormalized $S/profile-a.txtpb $S/profile-b.txtpb > $T/qrel_SP.dat
  $ frame ServiceProfileSetNormalized $S/profile-set.txtpb > $T/qrel_SPset_normalized.dat

Usage texts; -h, an unknown option and a bad component.

  $ qrelioctl loadserviceinstance -h
  Print TarN service instance config setting.
  
  Usage: qrelioctl loadserviceinstance <options>
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -f <string> : file name of service instance
      -h          : this help message
  $ qrelioctl loadserviceprofile -h
  Print TarN service profile config setting.
  
  Usage: qrelioctl loadserviceprofile <options>
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -f <string> : file name service profile
      -h          : this help message
  $ qrelioctl loadserviceinstance -x
  qrelioctl: invalid option -- 'x'
  Print TarN service instance config setting.
  
  Usage: qrelioctl loadserviceinstance <options>
      -v<number>  : enable verbose log
      -m <string> : verbose log component name or id
      -f <string> : file name of service instance
      -h          : this help message
  [1]
  $ qrelioctl loadserviceprofile -m x
  ERROR: bad component id x
  [1]
  $ qrelioctl loadserviceinstance -m x
  ERROR: bad component id x
  [1]

The instance set: one instance with transport attributes, one without.

  $ qrelioctl loadserviceinstance
  Loading service instance file: /etc/ostrel/qrel_tarn/qrel_SIset.dat
  Instance Count : 2
  Service instance si-gre {
    Name       : inspect
    Generation : 11
    SlotNum    : 2
    Impl Type  : layer3 boundary
    Transport  : gre over ipv4
    Attr Count : 4
    {
      IPADDRESS : 10.0.0.9
      GRE-KEY : 5
      GATEWAY-MAC : 00:50:56:01:02:03
      FLIP-DIR : 1
    }
  }
  Service instance si-vnic {
    Name       : guest agent
    Generation : 12
    SlotNum    : 3
    Impl Type  : host based vnic
    Transport  : hoke
    Attr Count : 0
  }
  $ cp $T/qrel_SIset.dat si.dat
  $ qrelioctl loadserviceinstance -f si.dat | head -3
  Loading service instance file: si.dat
  Instance Count : 2
  Service instance si-gre {

What a file it cannot use gives: missing, empty, corrupt (status 2 prints as
the library's "invalid lib handle").

  $ qrelioctl loadserviceinstance -f none.dat
  Loading service instance file: none.dat
  ERROR: failed to load service instance file: cannot load file
  [1]
  $ : > empty.dat
  $ qrelioctl loadserviceinstance -f empty.dat
  Loading service instance file: empty.dat
  ERROR: failed to load service instance file: invalid lib handle
  [1]
  $ printf '\x0a\xff\xff' > corrupt.dat
  $ qrelioctl loadserviceinstance -f corrupt.dat
  Loading service instance file: corrupt.dat
  ERROR: failed to load service instance file: invalid lib handle
  [1]

The profile sets: each port-line form, included and excluded ports, the
profiles with their rulesets and rules, and the vNICs the set binds (keyed by
the port texts as the set gives them).  A protocol without a name has no Name
line.

  $ qrelioctl loadserviceprofile
  Loading service profile file: /etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat
  ProfileSet Count : 1
  Service profileset set-1 {
    Action Type   : create
    Generation    : 41
    Profile Count : 2
      Profile: sp-a
      Profile: sp-b
      Include Port: 4
      {
        00112233-4455-6677-8899-aabbccddeeff.000
        sw-uuid-117
        dvs-13
        dvs-2
      }
      Exclude Port: 1
      {
        00112233-4455-6677-8899-aabbccddeeff.001
      }
  }
  
  Service Profile Count : 2
    Profile sp-a {
      Name        : web inspection
      Generation  : 21
      Instance Id : si-gre
      Priority    : 5
      Profile Set Count : 1
      Profile Set : set-1
      Vendor Template Id : vt-1
      Vendor Provided Template Id: vpt-1
      Attributes Count : 2
      {
        failOpen : true
        mode : tap
      }
      RuleSet  Count: 1
      RuleSet rs-a {
        Action Type     : replace
        Name            : redirect web
        Generation      : 31
        Rule Count      : 2
        layer3 rule 1001 {
          Position  : 1
          Direction : in
          Protocol  : 6
          {
            SRC ports : not 1024-65535
            DST ports : 80 443
            Name      : TCP
            TCP Flags : not 0x2
          }
          From      : ipset-1 10.1.0.0/16
          NOT To    : 10.2.0.1
          Action    : punt 
          Options   : default log
          Tag       : tag-web
          vNic      : vnic-1
        }
        layer2 rule 1002 {
          Direction : inout
          Protocol  : not 1
          {
            ICMP type : 8
            ICMP code : 0
            ALG Flags : 0x4
          }
          NOT From  : 00:50:56:aa:bb:cc
          Action    : jumpto rs-next
          Options   : copy noflow
        }
      }
    }
    Profile sp-b {
      Name        : agent
      Generation  : 22
      Instance Id : si-vnic
      Priority    : 1
      Profile Set Count : 1
      Profile Set : set-1
      Attributes Count : 0
      RuleSet  Count: 0
    }
  
  Vnic Count: 2
    VNIC  {
       Service Profile: sp-a {
         Slot: 2
         Priority: 5
         SPSets: set-1 
       }
       Service Profile: sp-b {
         Slot: 3
         Priority: 1
         SPSets: set-1 
       }
    }
    VNIC 00112233-4455-6677-8899-aabbccddeeff.000 {
       Service Profile: sp-a {
         Slot: 2
         Priority: 5
         SPSets: set-1 
       }
       Service Profile: sp-b {
         Slot: 3
         Priority: 1
         SPSets: set-1 
       }
    }

-f replaces only the profile-set file; the profile and instance files stay
where they are.

  $ cp $T/qrel_SPset_normalized.dat sets.dat
  $ rm $T/qrel_SPset_normalized.dat
  $ qrelioctl loadserviceprofile -f sets.dat | head -3
  Loading service profile file: sets.dat
  ProfileSet Count : 1
  Service profileset set-1 {
  $ qrelioctl loadserviceprofile
  Loading service profile file: /etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat
  ERROR: failed to load service profile file: cannot load file
  [1]
  $ mv sets.dat $T/qrel_SPset_normalized.dat

A bad profile file stops before the other two files; a set naming a profile
that the profile file lacks fails; a framed file cut short is refused, not
read in part.

  $ mv $T/qrel_SIset.dat si-saved.dat
  $ printf '\x05\x0a' > $T/qrel_SP.dat
  $ qrelioctl loadserviceprofile
  Loading service profile file: /etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat
  ERROR: failed to load service profile file: invalid lib handle
  [1]
  $ frame ServiceProfileNormalized $S/profile-a.txtpb $S/profile-b.txtpb > $T/qrel_SP.dat
  $ qrelioctl loadserviceprofile
  Loading service profile file: /etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat
  ERROR: failed to load service profile file: cannot load file
  [1]
  $ mv si-saved.dat $T/qrel_SIset.dat
  $ frame ServiceProfileSetNormalized $S/profile-set-unknown.txtpb > unknown.dat
  $ qrelioctl loadserviceprofile -f unknown.dat
  Loading service profile file: unknown.dat
  ERROR: failed to load service profile file: invalid lib handle
  [1]
  $ head -c 20 $T/qrel_SP.dat > cut.dat && cp cut.dat $T/qrel_SP.dat
  $ qrelioctl loadserviceprofile
  Loading service profile file: /etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat
  ERROR: failed to load service profile file: invalid lib handle
  [1]
  $ frame ServiceProfileNormalized $S/profile-a.txtpb $S/profile-b.txtpb > $T/qrel_SP.dat

An empty profile-set file loads nothing and is no failure.

  $ : > nosets.dat
  $ qrelioctl loadserviceprofile -f nosets.dat | grep Count
  ProfileSet Count : 0
  Service Profile Count : 2
      Profile Set Count : 0
      Attributes Count : 2
      RuleSet  Count: 1
        Rule Count      : 2
      Profile Set Count : 0
      Attributes Count : 0
      RuleSet  Count: 0
  Vnic Count: 0

A profile file written by an earlier build may hold a profile with two
rulesets, a profile a new profile set is refused for.  Its record keeps the
last of them, the one that stayed applied, with a warning naming the profile
and the rulesets dropped; the rest of the file loads, and so does the set
that names its profiles.  Loading sends nothing to the kernel and leaves the
files as they are.

  $ cat > sp-0.txtpb <<'EOF'
  > id: "sp-0" name: "two" generationNumber: 20 serviceInstanceId: "si-gre" priority: 2
  > ruleSets { action: REPLACE id: "rs-1" name: "first" generationNumber: 1 }
  > ruleSets { action: REPLACE id: "rs-2" name: "second" generationNumber: 1 }
  > EOF
  $ frame ServiceProfileNormalized sp-0.txtpb $S/profile-a.txtpb $S/profile-b.txtpb > $T/qrel_SP.dat
  $ echo 'action: CREATE id: "set-0" generationNumber: 40 profileIds: "sp-0" profileIds: "sp-a" profileIds: "sp-b"' > set-0.txtpb
  $ frame ServiceProfileSetNormalized set-0.txtpb > sets-0.dat
  $ cp $T/qrel_SP.dat sp-before.dat
  $ syslog_take > /dev/null
  $ qrelsim load "$HOSTS/services.json"
  $ qrelioctl loadserviceprofile -f sets-0.dat | grep -E 'Count|Profile(:| sp)|RuleSet '
  ProfileSet Count : 1
    Profile Count : 3
      Profile: sp-0
      Profile: sp-a
      Profile: sp-b
  Service Profile Count : 3
    Profile sp-0 {
      Profile Set Count : 1
      Attributes Count : 0
      RuleSet  Count: 1
      RuleSet rs-2 {
        Rule Count      : 0
    Profile sp-a {
      Profile Set Count : 1
      Attributes Count : 2
      RuleSet  Count: 1
      RuleSet rs-a {
        Rule Count      : 2
    Profile sp-b {
      Profile Set Count : 1
      Attributes Count : 0
      RuleSet  Count: 0
  Vnic Count: 0
  $ syslog_take | grep 'rulesets:'
  [WARN] SP sp-0 was stored with 2 rulesets: keeping RS rs-2, dropping RS rs-1
  $ sim_journal
  $ cmp $T/qrel_SP.dat sp-before.dat
  $ frame ServiceProfileNormalized $S/profile-a.txtpb $S/profile-b.txtpb > $T/qrel_SP.dat

Verbose output names the level; the store opens the firewall device, so
without a simulated host nothing loads.

  $ qrelioctl loadserviceinstance -v2 -m tarn | head -2
  verbose level : 2
  Loading service instance file: /etc/ostrel/qrel_tarn/qrel_SIset.dat
  $ qrelsim stop
  $ qrelioctl loadserviceinstance
  Loading service instance file: /etc/ostrel/qrel_tarn/qrel_SIset.dat
  ERROR: failed to load service instance file: cannot load file
  [1]
  $ qrelioctl loadserviceprofile
  Loading service profile file: /etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat
  ERROR: failed to load service profile file: cannot load file
  [1]
