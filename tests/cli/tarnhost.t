The service-insertion store as the daemon that hosts the library drives it
(tarnhost, a test tool): configuration messages loaded and applied to the
kernel, filter events, the saved files, and loadserviceprofile on them.

  $ . "$TESTDIR/lib.sh"
  $ sim_start "$HOSTS/tarn.json"
  $ S="$TESTDIR/services" T=/etc/ostrel/qrel_tarn
  $ TARNHOST="$QREL_BUILD_DIR/tests/tools/tarnhost/tarnhost"
  $ encode() { (cd "$QREL_SOURCE_DIR" && protoc --proto_path=. --encode=tarn.$1 lib/qrelfwlib/tarn.proto); }
  $ decode() { (cd "$QREL_SOURCE_DIR" && protoc --proto_path=. --decode=tarn.$1 lib/qrelfwlib/tarn.proto); }
  $ encode ServiceInstanceSet < $S/instance-set.txtpb > si.bin
  $ encode ServiceProfileSet < $S/profile-set-message.txtpb > sp.bin
  $ mkdir -p $T

Instances go to the kernel as request 2; the profile set puts sp-a on the
slot-2 filter of vNIC 0 (request 9, then the filter's flags by request 27)
and asks the host process for the filters that are missing: slot 3 of
vNIC 0, slots 2 and 3 of vNIC 1. sp-a has no rulesets, so the rule service
clears the filter's port: it reads the port's rulesets and address sets
(request 15, opcodes 1 and 18) and, finding none, sends nothing more.

  $ "$TARNHOST" si=si.bin apply-si sp=sp.bin apply-sp
  si: 0
  apply-si: 0
  sp: 0
  callback: add filter on 00112233-4455-6677-8899-aabbccddeeff.000 slot 3 (0 parameters)
  callback: add filter on 00112233-4455-6677-8899-aabbccddeeff.001 slot 2 (1 parameters)
  callback: add filter on 00112233-4455-6677-8899-aabbccddeeff.001 slot 3 (0 parameters)
  apply-sp: 0
  $ sim_journal | cut -d' ' -f1-2
  qrel 20
  qrel 21
  qrel 2
  qrel 2
  qrel 20
  qrel 21
  qrel 9
  qrel 27
  qrel 15
  qrel 15
  $ qrelsim port-journal
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 1 -> status 0
  00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff.0 opcode 18 -> status 0
  $ qrelioctl getinstances | grep -E 'Instance Id|Name|Deployment|Protocol'
  Instance Id              : si-gre
  Name                     : inspect
  Deployment Type          : 4
  Protocol                 : 4
  GRE Encap Protocol       : 0
  Instance Id              : si-vnic
  Name                     : guest agent
  Deployment Type          : 1
  Protocol                 : 1
  $ qrelioctl getprofiles
  Num profiles = 1
  
  Profile Id                     : sp-a
  Instance Id                    : si-gre
  Filter Name                    : nic-1234-eth0-si-gre.2
  Vendor Template Id             : vt-1
  Vendor Provided Template Id    : 
  
  $ qrelioctl getfilters | grep -A8 si-gre
  Filter Name              : nic-1234-eth0-si-gre.2
  VM UUID                  : 00 11 22 33 44 55 66 77-88 99 aa bb cc dd ee ff
  VNIC Index               : 0
  Service Profile          : sp-a
  Filter Hash              : 0
  Flow Collection Flags   
     L2 Pass Flows         : On    
     L2 Drop Flows         : On    
     L3 Drop Flows         : On    

A filter event for that filter applies the preferred profile again; one for
a filter whose agent is not the preferred profile's instance is refused (10)
and nothing is sent for it.

  $ "$TARNHOST" si=si.bin sp=sp.bin event=nic-1234-eth0-si-gre.2 event=nic-1234-eth1-ostrel-sfw.2
  si: 0
  sp: 0
  event: 0
  event: 10
  [1]
  $ sim_journal | cut -d' ' -f1-2 | tail -4
  qrel 15
  qrel 15
  qrel 20
  qrel 21

Each request the kernel refuses is reported by its status: 8 for an
instance or a profile; a refused delete keeps the instance for the next
apply.

  $ qrelsim fault 2 errno 5
  $ "$TARNHOST" si=si.bin apply-si
  si: 0
  apply-si: 8
  [1]
  $ qrelsim fault 9 errno 5
  $ "$TARNHOST" si=si.bin sp=sp.bin event=nic-1234-eth0-si-gre.2
  si: 0
  sp: 0
  event: 8
  [1]
  $ qrelsim fault 3 errno 5
  $ echo 'action: UPDATE id: "siset-1" generationNumber: 8' | encode ServiceInstanceSet > none.bin
  $ "$TARNHOST" si=si.bin si=none.bin apply-si apply-si
  si: 0
  si: 0
  apply-si: 8
  apply-si: 0
  [1]
  $ qrelioctl getinstances | head -1
  Num instances = 1

The saved files: the instance set as one message, the profile sets and
profiles framed; each decodes on its own.  Saving the instance set again
without a new message has nothing to write.

  $ "$TARNHOST" si=si.bin sp=sp.bin save-si save-si save-sp
  si: 0
  sp: 0
  save-si: 0
  save-si: 6
  save-sp: 0
  [1]
  $ ls $T
  qrel_SIset.dat
  qrel_SP.dat
  qrel_SPset_normalized.dat
  $ decode ServiceInstanceSet < $T/qrel_SIset.dat | head -8
  action: CREATE
  id: "siset-1"
  generationNumber: 7
  serviceInstances {
    id: "si-gre"
    name: "inspect"
    generationNumber: 11
    implementationType: L3_BOUNDARY
  $ python3 "$TESTDIR/frame-records.py" --split $T/qrel_SPset_normalized.dat set
  $ decode ServiceProfileSetNormalized < set.1
  action: CREATE
  id: "set-1"
  generationNumber: 41
  profileIds: "sp-a"
  profileIds: "sp-b"
  binding {
    switchPort {
      vnicUuid: "00112233-4455-6677-8899-aabbccddeeff.000"
    }
    switchPort {
      vnicUuid: "00112233-4455-6677-8899-aabbccddeeff.001"
    }
  }
  $ python3 "$TESTDIR/frame-records.py" --split $T/qrel_SP.dat profile
  $ ls profile.*
  profile.1
  profile.2
  $ decode ServiceProfileNormalized < profile.2
  id: "sp-b"
  name: "agent"
  generationNumber: 22
  serviceInstanceId: "si-vnic"
  priority: 1
  $ qrelioctl loadserviceprofile
  Loading service profile file: /etc/ostrel/qrel_tarn/qrel_SPset_normalized.dat
  ProfileSet Count : 1
  Service profileset set-1 {
    Action Type   : create
    Generation    : 41
    Profile Count : 2
      Profile: sp-a
      Profile: sp-b
      Include Port: 2
      {
        00112233-4455-6677-8899-aabbccddeeff.000
        00112233-4455-6677-8899-aabbccddeeff.001
      }
      Exclude Port: 0
      {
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
      Attributes Count : 2
      {
        failOpen : true
        mode : tap
      }
      RuleSet  Count: 0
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
    VNIC 00112233-4455-6677-8899-aabbccddeeff.001 {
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
