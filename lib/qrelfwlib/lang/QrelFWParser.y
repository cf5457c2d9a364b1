/* The rule command language's grammar and its actions. */
%code top {
// The generated tables run inside the parse entry (LangParse.cpp), which
// gives each parse its context and lets held exceptions out after cleanup.
#define yyparse LangParseTables
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%code requires {
#include <cstdint>

#include "lang/LangValues.h"
#include "qrelfw/FWPyxPort.h"
#include "qrelfw/FWRecords.h"
#include "qrelfw/FWStatus.h"

namespace QrelFirewall {
class CQrelFWAddress;
class CQrelFWAddressList;
class CQrelFWCmd;
class CQrelFWCmdConfig;
class CQrelFWCmdList;
class CQrelFWConnectionList;
class CQrelFWIDList;
class CQrelFWProtocol;
class CQrelFWProtocolSpec;
class CQrelFWProtocolSpecL4PortSet;
class CQrelFWProtocolSpecList;
class CQrelFWRule;
class CQrelFWRuleAction;
class CQrelFWRuleList;
}  // namespace QrelFirewall

#ifndef YY_TYPEDEF_YY_SCANNER_T
#define YY_TYPEDEF_YY_SCANNER_T
typedef void* yyscan_t;
#endif
}

%code {
#include <cstring>
#include <exception>
#include <memory>

#include "kernel/QrelFWCmdList.h"
#include "lang/LangAddressActions.h"
#include "kernel/QrelFWCmdCheckSpoofGuard.h"
#include "kernel/QrelFWCmdClearAddrSet.h"
#include "kernel/QrelFWCmdClearAllConnection.h"
#include "kernel/QrelFWCmdClearRootRuleSet.h"
#include "kernel/QrelFWCmdClearRuleSet.h"
#include "kernel/QrelFWCmdClearRuleSetJump.h"
#include "kernel/QrelFWCmdConfig.h"
#include "kernel/QrelFWCmdDestroyAddrSet.h"
#include "kernel/QrelFWCmdDestroyAllAddrSet.h"
#include "kernel/QrelFWCmdDestroyAllRuleSet.h"
#include "kernel/QrelFWCmdDestroyRuleSet.h"
#include "kernel/QrelFWCmdGetAddrSetCount.h"
#include "kernel/QrelFWCmdGetAddrSetList.h"
#include "kernel/QrelFWCmdGetAddrSetSize.h"
#include "kernel/QrelFWCmdGetAddrSetStatList.h"
#include "kernel/QrelFWCmdGetAddressOfAddrSet.h"
#include "kernel/QrelFWCmdGetConnectionCount.h"
#include "kernel/QrelFWCmdGetConnectionStat.h"
#include "kernel/QrelFWCmdGetKifStat.h"
#include "kernel/QrelFWCmdGetRootRuleSet.h"
#include "kernel/QrelFWCmdGetRuleCountOfRuleSet.h"
#include "kernel/QrelFWCmdGetRuleOfRuleSet.h"
#include "kernel/QrelFWCmdGetRuleSetCount.h"
#include "kernel/QrelFWCmdGetRuleSetJump.h"
#include "kernel/QrelFWCmdGetRuleSetList.h"
#include "kernel/QrelFWCmdGetSharedAddrSet.h"
#include "kernel/QrelFWCmdGetSpoofGuardStat.h"
#include "kernel/QrelFWCmdGetStatOfRuleSet.h"
#include "kernel/QrelFWCmdGetTCPStrict.h"
#include "kernel/QrelFWCmdGetTimeout.h"
#include "kernel/QrelFWCmdSetAllConnection.h"
#include "kernel/QrelFWCmdSetConnectionByFilter.h"
#include "kernel/QrelFWCmdSetRuleSetJump.h"
#include "kernel/QrelFWCmdSwitch.h"
#include "lang/LangCarrierCommands.h"
#include "lang/LangConfigClause.h"
#include "lang/LangConnection.h"
#include "lang/LangErrorSink.h"
#include "lang/LangFacts.h"
#include "lang/LangParseContext.h"
#include "lang/LangNames.h"
#include "lang/LangPortDesignator.h"
#include "lang/LangQuickRule.h"
#include "lang/LangRuleBuilder.h"
#include "lang/LangRuleSetCommands.h"
#include "lang/LangSettingCommands.h"
#include "lang/LangTrace.h"
#include "model/QrelFWAddrSetID.h"
#include "model/QrelFWAddressAny.h"
#include "model/QrelFWAddressEther.h"
#include "model/QrelFWAddressEtherMask.h"
#include "model/QrelFWAddressEtherRange.h"
#include "model/QrelFWAddressIPv4.h"
#include "model/QrelFWAddressIPv4CIDR.h"
#include "model/QrelFWAddressIPv4Range.h"
#include "model/QrelFWAddressIPv6.h"
#include "model/QrelFWAddressIPv6CIDR.h"
#include "model/QrelFWAddressIPv6Range.h"
#include "model/QrelFWAddressList.h"
#include "model/QrelFWConnectionList.h"
#include "model/QrelFWIDList.h"
#include "model/QrelFWProtocol.h"
#include "model/QrelFWProtocolSpecDSCP.h"
#include "model/QrelFWProtocolSpecICMPType.h"
#include "model/QrelFWProtocolSpecL4Port.h"
#include "model/QrelFWProtocolSpecL4PortRange.h"
#include "model/QrelFWProtocolSpecL4PortSet.h"
#include "model/QrelFWProtocolSpecList.h"
#include "model/QrelFWProtocolSpecStateless.h"
#include "model/QrelFWProtocolSpecTCPFlags.h"
#include "model/QrelFWProtocolSpecTCPOptions.h"
#include "model/QrelFWRule.h"
#include "model/QrelFWRuleActionDNAT.h"
#include "model/QrelFWRuleActionJumpto.h"
#include "model/QrelFWRuleActionMacRewrite.h"
#include "model/QrelFWRuleActionPlain.h"
#include "model/QrelFWRuleActionSNAT.h"
#include "model/QrelFWRuleList.h"
#include "support/QrelFWLog.h"
#include "support/QrelFWUtilNumbers.h"

using namespace QrelFirewall;

int yylex(YYSTYPE* yylval_param, yyscan_t yyscanner);

void yyerror(FWStatus_t* status, yyscan_t scanner, const char* source,
             CQrelFWCmdList** cmd_list, CQrelFWCmdConfig** cmd_config, const char* message) {
  LangReportError(status, scanner, source, cmd_list, cmd_config, message);
}

namespace {

template <typename T>
std::unique_ptr<T> own(T* object) {
  return std::unique_ptr<T>(object);
}

// Hands a built object to the stack: the action no longer owns it.
template <typename T>
T* give(std::unique_ptr<T>& object) {
  return object.release();
}

// Hands a spec the action owns to `list`, which owns it from then on; if
// the list refuses it by throwing, the spec is freed.
void addSpec(CQrelFWProtocolSpecList& list, std::unique_ptr<CQrelFWProtocolSpec> spec) {
  list.add(spec.get());
  spec.release();
}

// The largest replies the queries ask for.
constexpr uint32_t kRuleSetPage = 10000;
constexpr uint32_t kConnectionPage = 50000;
constexpr uint32_t kAddrSetPage = 20000;
constexpr uint32_t kAddressPage = 50000;

void checkIcmp(const LangErrorSink& sink, int64_t type, int64_t code) {
  if (static_cast<uint64_t>(type) > kLangIcmpMax) sink.fail(FW_STATUS_INTEGER_TOO_LARGE, "icmp type overflows");
  if (static_cast<uint64_t>(code) > kLangIcmpMax) sink.fail(FW_STATUS_INTEGER_TOO_LARGE, "icmp code overflows");
}

// A DSCP value out of range is refused by the DSCP protocol spec's own rule, also where
// it would not fit the constructor's byte.
CQrelFWProtocolSpec* newDscp(int64_t value) {
  if (static_cast<uint64_t>(value) > kLangDscpMax)
    throw CUnsupportedException(FW_STATUS_BAD_DSCP_MARKINGS, "bad dscp markings");
  return new CQrelFWProtocolSpecDSCP(static_cast<uint8_t>(value));
}

uint16_t actionFlag(uint16_t flags, uint16_t flag, const char* name) {
  if (flags & flag) Log(LOG_WARNING, "[WARN] duplicate rule action flag: %s\n", name);
  return static_cast<uint16_t>(flags | flag);
}

CQrelFWRuleAction* newDnat(std::unique_ptr<CQrelFWAddress>& address, uint32_t pool,
                           const LangNumberRange& ports, uint32_t persist) {
  auto* action = new CQrelFWRuleActionDNAT(address.get(), pool, static_cast<uint16_t>(ports.low),
                                           static_cast<uint16_t>(ports.high),
                                           static_cast<uint16_t>(persist));
  address.release();
  return action;
}

CQrelFWRuleAction* newDnat(std::unique_ptr<CQrelFWAddress>& address, uint32_t pool, int64_t port,
                           uint32_t persist) {
  auto* action = new CQrelFWRuleActionDNAT(address.get(), pool, static_cast<uint16_t>(port),
                                           static_cast<uint16_t>(persist));
  address.release();
  return action;
}

CQrelFWRuleAction* newDnat(std::unique_ptr<CQrelFWAddress>& address, uint32_t pool,
                           uint32_t persist) {
  auto* action = new CQrelFWRuleActionDNAT(address.get(), pool, static_cast<uint16_t>(persist));
  address.release();
  return action;
}

std::unique_ptr<CQrelFWAddress> addrSetRef(const LangErrorSink& sink, const char* name) {
  std::unique_ptr<CQrelFWAddress> reference;
  sink.guarded([&] { reference = std::make_unique<CQrelFWAddrSetID>(name, false); });
  return reference;
}

}  // namespace

#define SINK (LangErrorSink{status, scanner, source, cmd_list, cmd_config})
// Every action runs its body here: whatever leaves it ends the parse, with
// the stack cleaned; an exception that was not reported is held for the
// parse's caller.
#define ACT(...)                                \
  try {                                         \
    __VA_ARGS__                                 \
  } catch (...) {                               \
    SINK.settle(std::current_exception());      \
    YYABORT;                                    \
  }
#define GUARD(...) SINK.guarded([&] { __VA_ARGS__ });
}

%define api.pure full
%define parse.error verbose
%lex-param {yyscan_t scanner}
%parse-param {FWStatus_t* status} {yyscan_t scanner} {const char* source}
%parse-param {QrelFirewall::CQrelFWCmdList** cmd_list} {QrelFirewall::CQrelFWCmdConfig** cmd_config}

%union {
  const char* text;
  int64_t number;
  QrelFirewall::LangNumberRange range;
  QrelFirewall::LangIPv4Range v4range;
  const QrelFirewall::LangIPv6Range* v6range;
  fw_ether_t ether;
  const QrelFirewall::LangEtherPair* etherPair;
  const QrelFirewall::LangVnicPort* vnic;
  QrelFirewall::LangIPPort ipPort;
  const pyx_port_t* port;
  QrelFirewall::LangActionFlags actionFlags;
  uint32_t word;
  QrelFirewall::CQrelFWCmdList* cmdList;
  QrelFirewall::CQrelFWCmd* cmd;
  QrelFirewall::CQrelFWAddress* address;
  QrelFirewall::CQrelFWAddressList* addressList;
  FWConnection_t* connection;
  QrelFirewall::CQrelFWConnectionList* connectionList;
  QrelFirewall::CQrelFWIDList* idList;
  QrelFirewall::CQrelFWRuleList* ruleList;
  QrelFirewall::CQrelFWRule* rule;
  QrelFirewall::CQrelFWProtocol* protocol;
  QrelFirewall::CQrelFWProtocolSpecList* specList;
  QrelFirewall::CQrelFWProtocolSpec* spec;
  QrelFirewall::CQrelFWProtocolSpecL4PortSet* portSet;
  QrelFirewall::CQrelFWRuleAction* action;
}

%token END 0 "$end"
%token KW_CREATE "keyword create"
%token KW_ADD "keyword add"
%token KW_DELETE "keyword delete"
%token KW_REPLACE "keyword replace"
%token KW_DESCRIBE "keyword describe"
%token KW_DESTROY "keyword destroy"
%token KW_ENABLE "keyword enable"
%token KW_DISABLE "keyword disable"
%token KW_SET "keyword set"
%token KW_REORDER "keyword reorder"
%token KW_CLEAR "keyword clear"
%token KW_RULESET "keyword ruleset"
%token KW_ADDRSET "keyword addrset"
%token KW_ADDRESS "keyword address"
%token KW_SHARED "keyword shared"
%token KW_RULE "keyword rule"
%token KW_PYXSWITCH "keyword pyxswitch"
%token KW_PORT "keyword port"
%token KW_ROOT "keyword root"
%token KW_DEFAULT "keyword default"
%token KW_AGENT "keyword agent"
%token KW_PYXPORT "keyword pyxport"
%token KW_INET "keyword inet"
%token KW_INET6 "keyword inet6"
%token KW_IP "keyword ip"
%token KW_MAC "keyword mac"
%token KW_VNIC "keyword vnic"
%token KW_SIZE "keyword size"
%token KW_STAT "keyword stat"
%token KW_REVISION "keyword revision"
%token KW_CHECKSUM "keyword checksum"
%token KW_AT "keyword at"
%token KW_INOUT "keyword inout"
%token KW_IN "keyword in"
%token KW_OUT "keyword out"
%token KW_OF "keyword of"
%token KW_TO "keyword to"
%token KW_AS "keyword as"
%token KW_WITH "keyword with"
%token KW_AND "keyword and"
%token KW_INTO "keyword into"
%token KW_FROM "keyword from"
%token KW_ALL "keyword all"
%token KW_PASS "keyword pass/accept"
%token KW_DROP "keyword drop"
%token KW_REJECT "keyword reject/deny"
%token KW_JUMPTO "keyword jumpto"
%token KW_PUNT "keyword punt"
%token KW_SNAT "keyword snat"
%token KW_DNAT "keyword dnat"
%token KW_LOG "keyword log"
%token KW_NOFLOW "keyword noflow"
%token KW_TAG "keyword tag"
%token KW_STATELESS "keyword stateless"
%token KW_DSCP "keyword dscp"
%token KW_FTP "keyword ftp"
%token KW_ORACLE "keyword oracle"
%token KW_DCERPC "keyword dcerpc"
%token KW_SUNRPC "keyword sunrpc"
%token KW_DIVERT "keyword divert"
%token KW_MACREWRITE "keyword macrewrite"
%token KW_COPY "keyword copy"
%token KW_NOT "keyword not"
%token KW_ETHERTYPE "keyword ethertype"
%token KW_PROTOCOL "keyword protocol"
%token KW_FLAG "keyword flag"
%token KW_SYN "keyword SYN"
%token KW_FIN "keyword FIN"
%token KW_RST "keyword RST"
%token KW_PSH "keyword PSH"
%token KW_ACK "keyword ACK"
%token KW_URG "keyword URG"
%token KW_ECE "keyword ECE"
%token KW_CWR "keyword CWR"
%token KW_NS "keyword NS"
%token KW_OPTION "keyword option"
%token KW_ICMPTYPE "keyword icmptype"
%token KW_TYPECODE "keyword typecode"
%token KW_LIST "keyword list"
%token KW_CONNECTION "keyword connection"
%token KW_COUNT "keyword count"
%token KW_SPOOFGUARD "keyword spoofguard"
%token KW_KIF "keyword kif"
%token KW_ANY "keyword any"
%token KW_CONFIG "keyword config"
%token KW_DEVICE "keyword device"
%token KW_FILE "keyword file"
%token KW_SOCKET "keyword socket"
%token KW_HOKE "keyword hoke"
%token KW_SAVE "keyword save"
%token KW_DEBUG "keyword debug"
%token KW_STRICT "keyword strict"
%token KW_TIMEOUT "keyword timeout"
%token KW_POOLOPT "keyword poolopt"
%token KW_ROUND_ROBIN "keyword round-robin"
%token KW_RANDOM "keyword random"
%token KW_TCP_CONN_BALANCE "keyword tcp-conn-balance"
%token LBRACKET "["
%token RBRACKET "]"
%token LBRACE "{"
%token RBRACE "}"
%token SEMICOLON ";"
%token COMMA ","
%token <text> IPV4_CIDR "IPv4 address with CIDR"
%token <text> IPV4_MASK "IPv4 address with mask"
%token <v4range> IPV4_RANGE "IPv4 address with range"
%token <text> IPV4 "IPv4 address"
%token <text> IPV6 "IPv6 address"
%token <text> IPV6_CIDR "IPv6 address with CIDR"
%token <v6range> IPV6_RANGE "IPv6 address with range"
%token <text> IPV4_PORT "IPv4:port"
%token <text> ANY_PORT "Any:port"
%token <ether> ETHER "Ethernet address"
%token <etherPair> ETHER_RANGE "Ethernet address with range"
%token <etherPair> ETHER_MASK "Ethernet address with mask"
%token <vnic> UUID_PORT "UUID:port"
%token <text> STRING "double-quoted string"
%token <number> DECIMAL "decimal"
%token <range> RANGE "range"

%type <cmdList> Firewall Rule_Cmd_List
%type <cmd> Rule_Command Cmd_Create_RuleSet Cmd_Get_Root_RuleSet Cmd_Set_Root_RuleSet
%type <cmd> Cmd_Clear_Root_RuleSet Cmd_Destroy_RuleSet Cmd_Destroy_All_RuleSet Cmd_Set_RuleSet_Jump
%type <cmd> Cmd_Get_RuleSet_Jump Cmd_Clear_RuleSet_Jump Cmd_Clear_RuleSet
%type <cmd> Cmd_Get_Rule_Count_Of_RuleSet Cmd_Get_Rule_Of_RuleSet Cmd_Get_Stat_Of_RuleSet
%type <cmd> Cmd_Get_RuleSet_Count Cmd_Get_RuleSet_List Cmd_Get_Connection_Count
%type <cmd> Cmd_Set_Connection_By_Filter Cmd_Set_Connection_By_List Cmd_Set_All_Connection
%type <cmd> Cmd_Get_Connection_Stat Cmd_Clear_All_Connection Cmd_Create_AddrSet Cmd_Clear_AddrSet
%type <cmd> Cmd_Destroy_AddrSet Cmd_Destroy_All_AddrSet Cmd_Get_AddrSet_Size
%type <cmd> Cmd_Get_Address_Of_AddrSet Cmd_Get_AddrSet_Count Cmd_Get_AddrSet_List
%type <cmd> Cmd_Get_AddrSet_Stat Cmd_Create_SpoofGuard Cmd_Delete_SpoofGuard Cmd_Check_SpoofGuard
%type <cmd> Cmd_Get_SpoofGuard_Stat Cmd_Get_Kif_Stat Cmd_Config Cmd_Debug
%type <idList> ID_List Single_ID_Or_List
%type <text> Optional_Save_to
%type <address> Single_IP_Address IP_Address Single_IP_Address_Or_Any IP_Address_Or_Any
%type <address> MAC_Address Single_MAC_Address Src_Addr_Spec Dst_Addr_Spec Address_Spec
%type <addressList> IP_List Single_IP_Or_List MAC_List Single_MAC_Or_List
%type <ipPort> Single_IP_Port Single_IP_Or_Any_Port
%type <port> PYX_Port Optional_PYX_Port
%type <connection> Single_Connection
%type <connectionList> Connection_List
%type <ruleList> Rule_List Set_of_Rules
%type <rule> Single_Rule
%type <number> Rule_Position
// Whole words, though they fit in one: every rule reduces both (LangParse.cpp).
%type <number> Rule_Direction Optional_Rule_AF
%type <text> Optional_Rule_Tag
%type <protocol> Rule_Protocol
%type <specList> Optional_Protocol_Spec Optional_Port_Spec Protocol_Spec Proto_Spec_List
%type <spec> Single_Port_Spec Single_Proto_Spec
%type <portSet> L4_Port_List
%type <word> Single_TCP_Flag_Or_List TCP_Flag_List TCP_Flag
%type <actionFlags> Optional_Rule_Action_Flag With_Rule_Action_Flag As_Dynamic_App
%type <word> Rule_Action_Flag_List Pool_Option Optional_Persist_Timeout
%type <action> Rule_Action Single_Rule_Action

%destructor { delete $$; } <cmdList> <cmd> <address> <addressList> <connection> <connectionList>
%destructor { delete $$; } <idList>
// The command list reaches the caller through cmd_list once the text is
// accepted; a failure clears cmd_list first.
%destructor { if (*cmd_list == nullptr) delete $$; } Firewall
%destructor { delete $$; } <ruleList> <rule> <protocol> <specList> <spec> <portSet> <action>

%%

Firewall
  : Rule_Cmd_List {
      LangTrace("Firewall => Rule_Command*");
      // The list stays this symbol's value until the end: an error found after
      // this reduction (a word where a command should begin) frees it here.
      $$ = $1;
      // A lexical error where the input may end is no end of the input.
      if (LangHasLexicalError(scanner)) {
        delete $1;
        ACT(SINK.report("syntax error");)
        YYABORT;
      }
    }
  ;

Rule_Cmd_List
  : %empty {
      LangTrace("Rule_Command* => <empty>");
      ACT(GUARD($$ = new CQrelFWCmdList();)
          *cmd_list = $$;
          LangNote("created cmd list");)
    }
  | Rule_Cmd_List Rule_Command {
      LangTrace("Rule_Command* => Rule_Command* Rule_Command");
      ACT(auto list = own($1);
          auto command = own($2);
          if (command) {
            LangNote("adding cmd to cmd list");
            list->add(command.get());
            command.release();
          }
          $$ = give(list);)
    }
  ;

Rule_Command
  : Cmd_Create_RuleSet ";" { LangTrace("Rule_Command => Cmd_Create_RuleSet ;"); $$ = $1; }
  | Cmd_Get_Root_RuleSet ";" { LangTrace("Rule_Command => Cmd_Get_Root_RuleSet ;"); $$ = $1; }
  | Cmd_Set_Root_RuleSet ";" { LangTrace("Rule_Command => Cmd_Set_Root_RuleSet ;"); $$ = $1; }
  | Cmd_Clear_Root_RuleSet ";" { LangTrace("Rule_Command => Cmd_Clear_Root_RuleSet ;"); $$ = $1; }
  | Cmd_Destroy_RuleSet ";" { LangTrace("Rule_Command => Cmd_Destroy_RuleSet ;"); $$ = $1; }
  | Cmd_Destroy_All_RuleSet ";" { LangTrace("Rule_Command => Cmd_Destroy_All_RuleSet ;"); $$ = $1; }
  | Cmd_Set_RuleSet_Jump ";" { LangTrace("Rule_Command => Cmd_Set_RuleSet_Jump ;"); $$ = $1; }
  | Cmd_Get_RuleSet_Jump ";" { LangTrace("Rule_Command => Cmd_Get_RuleSet_Jump ;"); $$ = $1; }
  | Cmd_Clear_RuleSet_Jump ";" { LangTrace("Rule_Command => Cmd_Clear_RuleSet_Jump ;"); $$ = $1; }
  | Cmd_Clear_RuleSet ";" { LangTrace("Rule_Command => Cmd_Clear_RuleSet ;"); $$ = $1; }
  | Cmd_Get_Rule_Count_Of_RuleSet ";" { LangTrace("Rule_Command => Cmd_Get_Rule_Count_Of_RuleSet ;"); $$ = $1; }
  | Cmd_Get_Rule_Of_RuleSet ";" { LangTrace("Rule_Command => Cmd_Get_Rule_Of_RuleSet ;"); $$ = $1; }
  | Cmd_Get_Stat_Of_RuleSet ";" { LangTrace("Rule_Command => Cmd_Get_Stat_Of_RuleSet ;"); $$ = $1; }
  | Cmd_Get_RuleSet_Count ";" { LangTrace("Rule_Command => Cmd_Get_RuleSet_Count ;"); $$ = $1; }
  | Cmd_Get_RuleSet_List ";" { LangTrace("Rule_Command => Cmd_Get_RuleSet_List ;"); $$ = $1; }
  | Cmd_Get_Connection_Count ";" { LangTrace("Rule_Command => Cmd_Get_Connection_Count ;"); $$ = $1; }
  | Cmd_Set_Connection_By_Filter ";" { LangTrace("Rule_Command => Cmd_Set_Connection_By_Filter ;"); $$ = $1; }
  | Cmd_Set_Connection_By_List ";" { LangTrace("Rule_Command => Cmd_Set_Connection_By_List ;"); $$ = $1; }
  | Cmd_Set_All_Connection ";" { LangTrace("Rule_Command => Cmd_Set_All_Connection ;"); $$ = $1; }
  | Cmd_Get_Connection_Stat ";" { LangTrace("Rule_Command => Cmd_Get_Connection_Stat ;"); $$ = $1; }
  | Cmd_Clear_All_Connection ";" { LangTrace("Rule_Command => Cmd_Clear_All_Connection ;"); $$ = $1; }
  | Cmd_Create_AddrSet ";" { LangTrace("Rule_Command => Cmd_Create_AddrSet ;"); $$ = $1; }
  | Cmd_Clear_AddrSet ";" { LangTrace("Rule_Command => Cmd_Clear_AddrSet ;"); $$ = $1; }
  | Cmd_Destroy_AddrSet ";" { LangTrace("Rule_Command => Cmd_Destroy_AddrSet ;"); $$ = $1; }
  | Cmd_Destroy_All_AddrSet ";" { LangTrace("Rule_Command => Cmd_Destroy_All_AddrSet ;"); $$ = $1; }
  | Cmd_Get_AddrSet_Size ";" { LangTrace("Rule_Command => Cmd_Get_AddrSet_Size ;"); $$ = $1; }
  | Cmd_Get_Address_Of_AddrSet ";" { LangTrace("Rule_Command => Cmd_Get_Address_Of_AddrSet ;"); $$ = $1; }
  | Cmd_Get_AddrSet_Count ";" { LangTrace("Rule_Command => Cmd_Get_AddrSet_Count ;"); $$ = $1; }
  | Cmd_Get_AddrSet_List ";" { LangTrace("Rule_Command => Cmd_Get_AddrSet_List ;"); $$ = $1; }
  | Cmd_Get_AddrSet_Stat ";" { LangTrace("Rule_Command => Cmd_Get_AddrSet_Stat ;"); $$ = $1; }
  | Cmd_Create_SpoofGuard ";" { LangTrace("Rule_Command => Cmd_Create_SpoofGuard ;"); $$ = $1; }
  | Cmd_Delete_SpoofGuard ";" { LangTrace("Rule_Command => Cmd_Delete_SpoofGuard ;"); $$ = $1; }
  | Cmd_Check_SpoofGuard ";" { LangTrace("Rule_Command => Cmd_Check_SpoofGuard ;"); $$ = $1; }
  | Cmd_Get_SpoofGuard_Stat ";" { LangTrace("Rule_Command => Cmd_Get_SpoofGuard_Stat ;"); $$ = $1; }
  | Cmd_Get_Kif_Stat ";" { LangTrace("Rule_Command => Cmd_Get_Kif_Stat ;"); $$ = $1; }
  | Cmd_Config ";" { LangTrace("Rule_Command => Cmd_Config ;"); $$ = $1; }
  | Cmd_Debug ";" { LangTrace("Rule_Command => Cmd_Debug ;"); $$ = $1; }
  ;

Cmd_Create_RuleSet
  : "keyword create" "keyword ruleset" STRING Optional_PYX_Port "keyword with" Set_of_Rules {
      LangTrace("Cmd_Create_RuleSet => create ruleset <string> PYX_Port? with Set_of_Rules");
      ACT($$ = LangCreateRuleSet(SINK, $4, $3, nullptr, $6);)
    }
  | "keyword create" "keyword ruleset" STRING Optional_PYX_Port Set_of_Rules {
      LangTrace("Cmd_Create_RuleSet => create ruleset <string> PYX_Port? Set_of_Rules");
      ACT($$ = LangCreateRuleSet(SINK, $4, $3, nullptr, $5);)
    }
  | "keyword create" "keyword ruleset" STRING Optional_PYX_Port "keyword jumpto" STRING "keyword with" Set_of_Rules {
      LangTrace("Cmd_Create_RuleSet => create ruleset <string> PYX_Port? jumpto <string> with Set_of_Rules");
      ACT($$ = LangCreateRuleSet(SINK, $4, $3, $6, $8);)
    }
  | "keyword create" "keyword ruleset" STRING Optional_PYX_Port "keyword with" Single_Rule {
      LangTrace("Cmd_Create_RuleSet => create ruleset <string> PYX_Port? with Single_Rule");
      ACT($$ = LangCreateRuleSetWithRule(SINK, $4, $3, $6);)
    }
  | "keyword create" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Create_RuleSet => create ruleset <string> PYX_Port?");
      ACT($$ = LangCreateRuleSet(SINK, $4, $3, nullptr, nullptr);)
    }
  ;

Cmd_Get_Root_RuleSet
  : "keyword describe" "keyword root" "keyword ruleset" Optional_PYX_Port {
      LangTrace("Cmd_Get_Root_RuleSet => describe root ruleset PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetRootRuleSet($4);))
    }
  ;

Cmd_Set_Root_RuleSet
  : "keyword set" "keyword root" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Set_Root_RuleSet => set root ruleset <string> PYX_Port?");
      ACT($$ = LangSetRootRuleSet(SINK, $5, $4);)
    }
  | "keyword set" "keyword root" "keyword ruleset" STRING "keyword and" STRING Optional_PYX_Port {
      LangTrace("Cmd_Set_Root_RuleSet => set root ruleset <string> and <string> PYX_Port?");
      ACT($$ = LangSetRootRuleSets(SINK, $7, $4, $6);)
    }
  ;

Cmd_Clear_Root_RuleSet
  : "keyword clear" "keyword root" "keyword ruleset" Optional_PYX_Port {
      LangTrace("Cmd_Clear_Root_RuleSet => clear root ruleset PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdClearRootRuleSet($4);))
    }
  ;

Cmd_Destroy_RuleSet
  : "keyword destroy" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Destroy_RuleSet => destroy ruleset <string> PYX_Port?");
      ACT(FWRuleSetID_t name = LangRuleSetName(SINK, $3);
          GUARD($$ = new CQrelFWCmdDestroyRuleSet($4, name);))
    }
  ;

Cmd_Destroy_All_RuleSet
  : "keyword destroy" "keyword all" "keyword ruleset" Optional_PYX_Port {
      LangTrace("Cmd_Destroy_All_RuleSet => destroy all ruleset PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdDestroyAllRuleSet($4);))
    }
  ;

Cmd_Set_RuleSet_Jump
  : "keyword set" "keyword jumpto" "keyword of" "keyword ruleset" STRING "keyword as" STRING Optional_PYX_Port {
      LangTrace("Cmd_Set_RuleSet_Jump => set jumpto of ruleset <string> as <string> PYX_Port?");
      ACT(FWRuleSetID_t name = LangRuleSetName(SINK, $5);
          FWRuleSetID_t target = LangRuleSetName(SINK, $7);
          GUARD($$ = new CQrelFWCmdSetRuleSetJump($8, name, target);))
    }
  ;

Cmd_Get_RuleSet_Jump
  : "keyword describe" "keyword jumpto" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_RuleSet_Jump => describe jumpto of ruleset <string> PYX_Port?");
      ACT(FWRuleSetID_t name = LangRuleSetName(SINK, $5);
          GUARD($$ = new CQrelFWCmdGetRuleSetJump($6, name);))
    }
  ;

Cmd_Clear_RuleSet_Jump
  : "keyword clear" "keyword jumpto" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Clear_RuleSet_Jump => clear jumpto of ruleset <string> PYX_Port?");
      ACT(FWRuleSetID_t name = LangRuleSetName(SINK, $5);
          GUARD($$ = new CQrelFWCmdClearRuleSetJump($6, name);))
    }
  ;

Cmd_Clear_RuleSet
  : "keyword clear" "keyword rule" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Clear_RuleSet => clear rule of ruleset <string> PYX_Port?");
      ACT(FWRuleSetID_t name = LangRuleSetName(SINK, $5);
          GUARD($$ = new CQrelFWCmdClearRuleSet($6, name);))
    }
  ;

Cmd_Get_Rule_Count_Of_RuleSet
  : "keyword describe" "keyword rule" "keyword count" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Count_Of_RuleSet => describe rule count of ruleset <string> PYX_Port?");
      ACT(FWRuleSetID_t name = LangRuleSetName(SINK, $6);
          GUARD($$ = new CQrelFWCmdGetRuleCountOfRuleSet($7, name, 0);))
    }
  | "keyword describe" "keyword snat" "keyword rule" "keyword count" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Count_Of_RuleSet => describe snat rule count of ruleset <string> PYX_Port?");
      ACT(FWRuleSetID_t name = LangRuleSetName(SINK, $7);
          GUARD($$ = new CQrelFWCmdGetRuleCountOfRuleSet($8, name, 1);))
    }
  | "keyword describe" "keyword dnat" "keyword rule" "keyword count" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Count_Of_RuleSet => describe dnat rule count of ruleset <string> PYX_Port?");
      ACT(FWRuleSetID_t name = LangRuleSetName(SINK, $7);
          GUARD($$ = new CQrelFWCmdGetRuleCountOfRuleSet($8, name, 2);))
    }
  ;

Cmd_Get_Rule_Of_RuleSet
  : "keyword describe" "keyword rule" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe rule of ruleset <string> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetRuleOfRuleSet>(SINK, $6, $5, 0, 0);)
    }
  | "keyword describe" "keyword rule" "keyword of" "keyword ruleset" STRING "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe rule of ruleset <string> from <number> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetRuleOfRuleSet>(SINK, $8, $5, $7, 0);)
    }
  | "keyword describe" "keyword rule" "keyword of" "keyword ruleset" STRING Optional_PYX_Port "keyword with" Single_ID_Or_List {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe rule of ruleset <string> PYX_Port? with Single_ID_Or_List?");
      ACT($$ = LangRuleQueryByIds<CQrelFWCmdGetRuleOfRuleSet>(SINK, $6, $5, $8, 0);)
    }
  | "keyword describe" "keyword snat" "keyword rule" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe snat rule of ruleset <string> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetRuleOfRuleSet>(SINK, $7, $6, 0, 1);)
    }
  | "keyword describe" "keyword snat" "keyword rule" "keyword of" "keyword ruleset" STRING "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe snat rule of ruleset <string> from <number> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetRuleOfRuleSet>(SINK, $9, $6, $8, 1);)
    }
  | "keyword describe" "keyword snat" "keyword rule" "keyword of" "keyword ruleset" STRING Optional_PYX_Port "keyword with" Single_ID_Or_List {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe snat rule of ruleset <string> PYX_Port? with Single_ID_Or_List?");
      ACT($$ = LangRuleQueryByIds<CQrelFWCmdGetRuleOfRuleSet>(SINK, $7, $6, $9, 1);)
    }
  | "keyword describe" "keyword dnat" "keyword rule" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe dnat rule of ruleset <string> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetRuleOfRuleSet>(SINK, $7, $6, 0, 2);)
    }
  | "keyword describe" "keyword dnat" "keyword rule" "keyword of" "keyword ruleset" STRING "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe dnat rule of ruleset <string> from <number> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetRuleOfRuleSet>(SINK, $9, $6, $8, 2);)
    }
  | "keyword describe" "keyword dnat" "keyword rule" "keyword of" "keyword ruleset" STRING Optional_PYX_Port "keyword with" Single_ID_Or_List {
      LangTrace("Cmd_Get_Rule_Of_RuleSet => describe dnat rule of ruleset <string> PYX_Port? with Single_ID_Or_List?");
      ACT($$ = LangRuleQueryByIds<CQrelFWCmdGetRuleOfRuleSet>(SINK, $7, $6, $9, 2);)
    }
  ;

Cmd_Get_Stat_Of_RuleSet
  : "keyword describe" "keyword stat" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe stat of ruleset <string> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetStatOfRuleSet>(SINK, $6, $5, 0, 0);)
    }
  | "keyword describe" "keyword stat" "keyword of" "keyword ruleset" STRING "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe stat of ruleset <string> from <number> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetStatOfRuleSet>(SINK, $8, $5, $7, 0);)
    }
  | "keyword describe" "keyword stat" "keyword of" "keyword ruleset" STRING Optional_PYX_Port "keyword with" Single_ID_Or_List {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe stat of ruleset <string> PYX_Port? with Single_ID_Or_List?");
      ACT($$ = LangRuleQueryByIds<CQrelFWCmdGetStatOfRuleSet>(SINK, $6, $5, $8, 0);)
    }
  | "keyword describe" "keyword snat" "keyword stat" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe snat stat of ruleset <string> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetStatOfRuleSet>(SINK, $7, $6, 0, 1);)
    }
  | "keyword describe" "keyword snat" "keyword stat" "keyword of" "keyword ruleset" STRING "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe snat stat of ruleset <string> from <number> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetStatOfRuleSet>(SINK, $9, $6, $8, 1);)
    }
  | "keyword describe" "keyword snat" "keyword stat" "keyword of" "keyword ruleset" STRING Optional_PYX_Port "keyword with" Single_ID_Or_List {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe snat stat of ruleset <string> PYX_Port? with Single_ID_Or_List?");
      ACT($$ = LangRuleQueryByIds<CQrelFWCmdGetStatOfRuleSet>(SINK, $7, $6, $9, 1);)
    }
  | "keyword describe" "keyword dnat" "keyword stat" "keyword of" "keyword ruleset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe dnat stat of ruleset <string> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetStatOfRuleSet>(SINK, $7, $6, 0, 2);)
    }
  | "keyword describe" "keyword dnat" "keyword stat" "keyword of" "keyword ruleset" STRING "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe dnat stat of ruleset <string> from <number> PYX_Port?");
      ACT($$ = LangRuleQueryPage<CQrelFWCmdGetStatOfRuleSet>(SINK, $9, $6, $8, 2);)
    }
  | "keyword describe" "keyword dnat" "keyword stat" "keyword of" "keyword ruleset" STRING Optional_PYX_Port "keyword with" Single_ID_Or_List {
      LangTrace("Cmd_Get_Stat_Of_RuleSet => describe dnat stat of ruleset <string> PYX_Port? with Single_ID_Or_List?");
      ACT($$ = LangRuleQueryByIds<CQrelFWCmdGetStatOfRuleSet>(SINK, $7, $6, $9, 2);)
    }
  ;

Cmd_Get_RuleSet_Count
  : "keyword describe" "keyword count" "keyword of" "keyword ruleset" Optional_PYX_Port {
      LangTrace("Cmd_Get_RuleSet_Count => describe count of ruleset PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetRuleSetCount($5);))
    }
  ;

Cmd_Get_RuleSet_List
  : "keyword describe" "keyword list" "keyword of" "keyword ruleset" Optional_PYX_Port {
      LangTrace("Cmd_Get_RuleSet_List => describe list of ruleset PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetRuleSetList($5, kRuleSetPage, 0);))
    }
  | "keyword describe" "keyword list" "keyword of" "keyword ruleset" "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_RuleSet_List => describe list of ruleset from <number> PYX_Port?");
      ACT(uint32_t start = LangWord(SINK, $6, "rule index value overflows");
          GUARD($$ = new CQrelFWCmdGetRuleSetList($7, kRuleSetPage, start);))
    }
  ;

Cmd_Get_Connection_Count
  : "keyword describe" "keyword connection" "keyword count" Optional_PYX_Port {
      LangTrace("Cmd_Get_Connection_Count => describe connection count PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetConnectionCount($4);))
    }
  ;

Cmd_Set_Connection_By_Filter
  : "keyword set" "keyword connection" Optional_PYX_Port {
      LangTrace("Cmd_Set_Connection_By_Filter => set connection PYX_Port?");
      // The text gives no filter: an empty one, which the command requires.
      ACT(FWConnectionFilter_t filter{};
          GUARD($$ = new CQrelFWCmdSetConnectionByFilter($3, &filter);))
    }
  ;

Cmd_Set_All_Connection
  : "keyword set" "keyword all" "keyword connection" Optional_PYX_Port {
      LangTrace("Cmd_Set_All_Connection => set all connection PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdSetAllConnection($4);))
    }
  ;

Cmd_Get_Connection_Stat
  : "keyword describe" "keyword connection" "keyword stat" Optional_PYX_Port {
      LangTrace("Cmd_Get_Connection_Stat => describe connection stat PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetConnectionStat($4, 0, kConnectionPage, 0);))
    }
  | "keyword describe" "keyword connection" "keyword stat" "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_Connection_Stat => describe connection stat from <number> PYX_Port?");
      // The start is the kernel's 64-bit resume cookie.
      ACT(GUARD($$ = new CQrelFWCmdGetConnectionStat($6, 0, kConnectionPage, static_cast<uint64_t>($5));))
    }
  ;

Cmd_Clear_All_Connection
  : "keyword clear" "keyword all" "keyword connection" Optional_PYX_Port {
      LangTrace("Cmd_Clear_All_Connection => clear all connection PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdClearAllConnection($4);))
    }
  ;

Cmd_Set_Connection_By_List
  : "keyword set" "keyword connection" Optional_PYX_Port "keyword with" "{" Connection_List "}" {
      LangTrace("Cmd_Set_Connection => set connection PYX_Port? with { Connection* }");
      ACT($$ = LangSetConnections(SINK, $3, $6);)
    }
  | "keyword set" "keyword connection" Optional_PYX_Port "keyword with" Single_Connection {
      LangTrace("Cmd_Set_Connection => set connection PYX_Port? with Connection");
      ACT($$ = LangSetConnection(SINK, $3, $5);)
    }
  ;

Cmd_Create_AddrSet
  : "keyword create" "keyword addrset" STRING Optional_PYX_Port "keyword with" Single_IP_Or_List {
      LangTrace("Cmd_Create_AddrSet => create addrset <string> PYX_Port? with Single_IP_Or_List");
      ACT($$ = LangCreateAddrSet(SINK, $4, $3, FW_ADDRSET_TYPE_IP, $6);)
    }
  | "keyword create" "keyword addrset" STRING Optional_PYX_Port "keyword with" Single_MAC_Or_List {
      LangTrace("Cmd_Create_AddrSet => create addrset <string> PYX_Port? with MAC_Or_List");
      ACT($$ = LangCreateAddrSet(SINK, $4, $3, FW_ADDRSET_TYPE_MAC, $6);)
    }
  | "keyword create" "keyword addrset" STRING Optional_PYX_Port Single_IP_Or_List {
      LangTrace("Cmd_Create_AddrSet => create addrset <string> PYX_Port? Single_IP_Or_List");
      ACT($$ = LangCreateAddrSet(SINK, $4, $3, FW_ADDRSET_TYPE_IP, $5);)
    }
  | "keyword create" "keyword addrset" STRING Optional_PYX_Port Single_MAC_Or_List {
      LangTrace("Cmd_Create_AddrSet => create addrset <string> PYX_Port? MAC_Or_List");
      ACT($$ = LangCreateAddrSet(SINK, $4, $3, FW_ADDRSET_TYPE_MAC, $5);)
    }
  | "keyword create" "keyword addrset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Create_AddrSet => create addrset <string> PYX_Port?");
      ACT($$ = LangCreateAddrSet(SINK, $4, $3, FW_ADDRSET_TYPE_IP, nullptr);)
    }
  ;

Cmd_Clear_AddrSet
  : "keyword delete" "keyword all" "keyword from" "keyword addrset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Clear_AddrSet => delete all from addrset <string> PYX_Port?");
      ACT(FWAddrSetID_t name = LangAddrSetName(SINK, $5);
          GUARD($$ = new CQrelFWCmdClearAddrSet($6, name);))
    }
  ;

Cmd_Destroy_AddrSet
  : "keyword destroy" "keyword addrset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Destroy_AddrSet => destroy addrset <string> PYX_Port?");
      ACT(FWAddrSetID_t name = LangAddrSetName(SINK, $3);
          GUARD($$ = new CQrelFWCmdDestroyAddrSet($4, name);))
    }
  ;

Cmd_Destroy_All_AddrSet
  : "keyword destroy" "keyword all" "keyword addrset" Optional_PYX_Port {
      LangTrace("Cmd_Destroy_All_AddrSet => destroy all addrset PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdDestroyAllAddrSet($4);))
    }
  ;

Cmd_Get_AddrSet_Size
  : "keyword describe" "keyword size" "keyword of" "keyword addrset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_AddrSet_Size => describe size of addrset <string> PYX_Port?");
      ACT(FWAddrSetID_t name = LangAddrSetName(SINK, $5);
          GUARD($$ = new CQrelFWCmdGetAddrSetSize($6, name);))
    }
  ;

Cmd_Get_AddrSet_Stat
  : "keyword describe" "keyword stat" "keyword of" "keyword addrset" Optional_PYX_Port {
      LangTrace("Cmd_Get_AddrSet_Stat => describe stat of addrset PYX_Port?");
      // The last argument is the clear flag: a query leaves the counters alone.
      ACT(GUARD($$ = new CQrelFWCmdGetAddrSetStatList($5, 0, kAddrSetPage, 0);))
    }
  ;

Cmd_Get_Address_Of_AddrSet
  : "keyword describe" "keyword address" "keyword of" "keyword addrset" STRING Optional_PYX_Port {
      LangTrace("Cmd_Get_Address_Of_AddrSet => describe address of addrset <string> PYX_Port?");
      ACT(FWAddrSetID_t name = LangAddrSetName(SINK, $5);
          GUARD($$ = new CQrelFWCmdGetAddressOfAddrSet($6, name, kAddressPage, 0);))
    }
  | "keyword describe" "keyword address" "keyword of" "keyword addrset" STRING "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_Address_Of_AddrSet => describe address of addrset <string> from <number> PYX_Port?");
      ACT(FWAddrSetID_t name = LangAddrSetName(SINK, $5);
          uint32_t start = LangWord(SINK, $7, "addrset index value overflows");
          GUARD($$ = new CQrelFWCmdGetAddressOfAddrSet($8, name, kAddressPage, start);))
    }
  ;

Cmd_Get_AddrSet_Count
  : "keyword describe" "keyword count" "keyword of" "keyword addrset" Optional_PYX_Port {
      LangTrace("Cmd_Get_AddrSet_Count => describe count of addrset PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetAddrSetCount($5, 0);))
    }
  ;

Cmd_Get_AddrSet_List
  : "keyword describe" "keyword list" "keyword of" "keyword addrset" Optional_PYX_Port {
      LangTrace("Cmd_Get_AddrSet_List => describe list of addrset PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetAddrSetList($5, 0, kAddrSetPage, 0);))
    }
  | "keyword describe" "keyword list" "keyword of" "keyword addrset" "keyword from" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Get_AddrSet_List => describe list of addrset from <number> PYX_Port?");
      ACT(uint32_t start = LangWord(SINK, $6, "addrset list index value overflows");
          GUARD($$ = new CQrelFWCmdGetAddrSetList($7, 0, kAddrSetPage, start);))
    }
  ;

Cmd_Create_SpoofGuard
  : "keyword create" "keyword spoofguard" "keyword with" "keyword ip" Single_IP_Or_List "keyword and" "keyword mac" Single_MAC_Address Optional_PYX_Port {
      LangTrace("Cmd_Create_SpoofGuard => create spoofguard with ip Single_IP_Or_List and mac <ether> PYX_Port?");
      ACT($$ = LangCreateSpoofGuard(SINK, $9, $5, $8);)
    }
  | "keyword create" "keyword spoofguard" "keyword with" "keyword addrset" STRING "keyword and" "keyword mac" Single_MAC_Address Optional_PYX_Port {
      LangTrace("Cmd_Create_SpoofGuard => create spoofguard with addrset <string> and mac <ether> PYX_Port?");
      ACT(auto mac = own($8);
          auto reference = addrSetRef(SINK, $5);
          $$ = LangCreateSpoofGuard(SINK, $9, reference.release(), mac.release());)
    }
  ;

Cmd_Delete_SpoofGuard
  : "keyword delete" "keyword spoofguard" Optional_PYX_Port {
      LangTrace("Cmd_Delete_SpoofGuard => delete spoofguard PYX_Port?");
      ACT($$ = LangDeleteSpoofGuard(SINK, $3, nullptr);)
    }
  | "keyword delete" "keyword spoofguard" "keyword with" "keyword mac" Single_MAC_Address Optional_PYX_Port {
      LangTrace("Cmd_Delete_SpoofGuard => delete spoofguard with mac <ether> PYX_Port?");
      ACT($$ = LangDeleteSpoofGuard(SINK, $6, $5);)
    }
  ;

Cmd_Check_SpoofGuard
  : "keyword describe" "keyword spoofguard" Optional_PYX_Port {
      LangTrace("Cmd_Check_SpoofGuard => describe spoofguard PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdCheckSpoofGuard($3);))
    }
  ;

Cmd_Get_SpoofGuard_Stat
  : "keyword describe" "keyword stat" "keyword of" "keyword spoofguard" Optional_PYX_Port {
      LangTrace("Cmd_Get_SpoofGuard_Stat => describe stat of spoofguard PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetSpoofGuardStat($5);))
    }
  ;

Cmd_Get_Kif_Stat
  : "keyword describe" "keyword stat" "keyword of" "keyword kif" Optional_PYX_Port {
      LangTrace("Cmd_Get_Kif_Stat => describe stat of kif PYX_Port?");
      ACT(GUARD($$ = new CQrelFWCmdGetKifStat($5);))
    }
  ;

Cmd_Config
  : "keyword config" "keyword device" STRING Optional_Save_to {
      LangTrace("Cmd_Config => config device <device-name> Save_To?");
      ACT(CQrelFWCmdConfig* config = nullptr;
          GUARD(config = new CQrelFWCmdConfig(true, $3, $4);)
          LangKeepConfig(SINK, config);
          $$ = nullptr;)
    }
  | "keyword config" "keyword file" STRING Optional_Save_to {
      LangTrace("Cmd_Config => config file <file-name> Save_To?");
      ACT(CQrelFWCmdConfig* config = nullptr;
          GUARD(config = new CQrelFWCmdConfig(false, $3, $4);)
          LangKeepConfig(SINK, config);
          $$ = nullptr;)
    }
  | "keyword config" "keyword socket" Single_IP_Port Optional_Save_to {
      LangTrace("Cmd_Config => config socket <ip-port> Save_To?");
      ACT(CQrelFWCmdConfig* config = nullptr;
          GUARD(config = new CQrelFWCmdConfig(true, $3.address.s_addr, $3.port, $4);)
          LangKeepConfig(SINK, config);
          $$ = nullptr;)
    }
  | "keyword config" "keyword hoke" Single_IP_Port Optional_Save_to {
      LangTrace("Cmd_Config => config hoke <ip-port> Save_To?");
      ACT(CQrelFWCmdConfig* config = nullptr;
          GUARD(config = new CQrelFWCmdConfig(false, $3.address.s_addr, $3.port, $4);)
          LangKeepConfig(SINK, config);
          $$ = nullptr;)
    }
  | "keyword config" "keyword default" "keyword agent" STRING "keyword and" PYX_Port {
      LangTrace("Cmd_Config => config default agent <string> and PYX_Port");
      ACT(LangSetDefaultAgent(SINK, $4, $6);
          $$ = nullptr;)
    }
  | "keyword enable" STRING "keyword strict" Optional_PYX_Port {
      LangTrace("Cmd_Config => enable tcp strict");
      ACT(LangExpectTcp(SINK, $2);
          GUARD($$ = new CQrelFWCmdConfigTCPStrict($4, 1);))
    }
  | "keyword disable" STRING "keyword strict" Optional_PYX_Port {
      LangTrace("Cmd_Config => disable tcp strict");
      ACT(LangExpectTcp(SINK, $2);
          GUARD($$ = new CQrelFWCmdConfigTCPStrict($4, 0);))
    }
  | "keyword describe" STRING "keyword strict" Optional_PYX_Port {
      LangTrace("Cmd_Config => describe tcp strict");
      ACT(LangExpectTcp(SINK, $2);
          GUARD($$ = new CQrelFWCmdGetTCPStrict($4);))
    }
  | "keyword set" "keyword timeout" STRING "keyword to" DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Config => set timeout <string> to <number>");
      ACT($$ = LangSetTimeout(SINK, $6, $3, $5);)
    }
  | "keyword set" "keyword timeout" "keyword to" STRING Optional_PYX_Port {
      LangTrace("Cmd_Config => set timeout to <string>");
      ACT($$ = LangSetAllTimeouts(SINK, $5, $4);)
    }
  | "keyword describe" "keyword timeout" STRING Optional_PYX_Port {
      LangTrace("Cmd_Config => describe timeout <string>");
      ACT(GUARD($$ = new CQrelFWCmdGetTimeout($4, $3);))
    }
  | "keyword describe" "keyword timeout" Optional_PYX_Port {
      LangTrace("Cmd_Config => describe timeout");
      ACT($$ = LangGetAllTimeouts(SINK, $3);)
    }
  | "keyword enable" "keyword shared" "keyword addrset" Optional_PYX_Port {
      LangTrace("Cmd_Config => enable shared addrset");
      ACT(GUARD($$ = new CQrelFWCmdConfigSharedAddrSet($4, 1);))
    }
  | "keyword disable" "keyword shared" "keyword addrset" Optional_PYX_Port {
      LangTrace("Cmd_Config => disable shared addrset");
      ACT(GUARD($$ = new CQrelFWCmdConfigSharedAddrSet($4, 0);))
    }
  | "keyword describe" "keyword shared" "keyword addrset" Optional_PYX_Port {
      LangTrace("Cmd_Config => describe shared addrset");
      ACT(GUARD($$ = new CQrelFWCmdGetSharedAddrSet($4);))
    }
  ;

Cmd_Debug
  : "keyword debug" STRING DECIMAL Optional_PYX_Port {
      LangTrace("Cmd_Debug => debug <string> <number>");
      ACT($$ = LangDebug(SINK, $4, $2, $3);)
    }
  ;

Optional_Save_to
  : %empty { LangTrace("Save_to? => <empty>"); $$ = ""; }
  | "keyword save" "keyword to" STRING { LangTrace("Save_to? => save to <string>"); $$ = $3; }
  ;

Single_IP_Address
  : IPV4 {
      LangTrace("Single_IP_Address => <ipv4>");
      ACT(GUARD($$ = new CQrelFWAddressIPv4($1, false);))
    }
  | IPV6 {
      LangTrace("Single_IP_Address => <ipv6>");
      ACT(GUARD($$ = new CQrelFWAddressIPv6($1, false);))
    }
  ;

Single_IP_Port
  : IPV4_PORT {
      LangTrace("Single_IP_Port => <ipv4:port>");
      ACT($$ = LangIPv4Port(SINK, $1);)
    }
  ;

IP_Address
  : Single_IP_Address { LangTrace("IP_Address => Single_IP_Address"); $$ = $1; }
  | IPV4_CIDR {
      LangTrace("IP_Address => <ip-cidr>");
      ACT(GUARD($$ = new CQrelFWAddressIPv4CIDR($1, false);))
    }
  | IPV4_MASK {
      LangTrace("IP_Address => <ip-mask>");
      ACT(GUARD($$ = new CQrelFWAddressIPv4CIDR($1, false);))
    }
  | IPV4_RANGE {
      LangTrace("IP_Address => <ip-range>");
      ACT(GUARD($$ = new CQrelFWAddressIPv4Range($1.low, $1.high, false);))
    }
  | IPV6_CIDR {
      LangTrace("IP_Address => <ip6-cidr>");
      ACT(GUARD($$ = new CQrelFWAddressIPv6CIDR($1, false);))
    }
  | IPV6_RANGE {
      LangTrace("IP_Address => <ip6-range>");
      ACT(GUARD($$ = new CQrelFWAddressIPv6Range($1->low, $1->high, false);))
    }
  ;

Single_IP_Address_Or_Any
  : Single_IP_Address {
      LangTrace("Single_IP_Address_Or_Any => Single_IP_Address");
      $$ = $1;
    }
  | "keyword any" {
      LangTrace("Single_IP_Address_Or_Any => any");
      ACT(GUARD($$ = new CQrelFWAddressAny();))
    }
  ;

Single_IP_Or_Any_Port
  : Single_IP_Port { LangTrace("Single_IP_Or_Any_Port => Single_IP_Port"); $$ = $1; }
  | ANY_PORT {
      LangTrace("Single_IP_Or_Any_Port => <any:port>");
      ACT($$ = LangAnyPort(SINK, $1);)
    }
  ;

IP_Address_Or_Any
  : IP_Address { LangTrace("IP_Address_Or_Any => IP_Address"); $$ = $1; }
  | "keyword any" {
      LangTrace("IP_Address_Or_Any => any");
      ACT(GUARD($$ = new CQrelFWAddressAny();))
    }
  ;

IP_List
  : IP_Address {
      LangTrace("IP_Address* => IP_Address");
      ACT(auto address = own($1);
          std::unique_ptr<CQrelFWAddressList> list;
          GUARD(list = std::make_unique<CQrelFWAddressList>();)
          if (!addAddressToList(list.get(), address.get()))
            SINK.failf<256>(FW_STATUS_OK, "failed to replace ip range %s to cidr list",
                            address->toString().c_str());
          address.release();
          $$ = give(list);)
    }
  | IP_List "," IP_Address {
      LangTrace("IP_Address* => IP_Address* , IP_Address");
      ACT(auto list = own($1);
          auto address = own($3);
          if (!addAddressToList(list.get(), address.get()))
            SINK.failf<256>(FW_STATUS_OK, "failed to replace ip range %s to cidr list",
                            address->toString().c_str());
          address.release();
          $$ = give(list);)
    }
  ;

Single_IP_Or_List
  : IP_Address_Or_Any {
      LangTrace("Single_IP_Or_List => IP_Address_Or_Any");
      ACT(auto address = own($1);
          std::unique_ptr<CQrelFWAddressList> list;
          GUARD(list = std::make_unique<CQrelFWAddressList>();
                if (list->add(address.get())) address.release();)
          $$ = give(list);)
    }
  | "{" IP_List "}" { LangTrace("Single_IP_Or_List => { IP_Address* }"); $$ = $2; }
  | "{" IP_List "," "}" { LangTrace("Single_IP_Or_List => { IP_Address* }"); $$ = $2; }
  ;

MAC_Address
  : Single_MAC_Address { LangTrace("MAC_Address => Single_MAC_Address"); $$ = $1; }
  | ETHER_RANGE {
      LangTrace("MAC_Address => <ether_range>");
      ACT(GUARD($$ = new CQrelFWAddressEtherRange($1->first, $1->second, false);))
    }
  | ETHER_MASK {
      LangTrace("MAC_Address => <ether_mask>");
      ACT(GUARD($$ = new CQrelFWAddressEtherMask($1->first, $1->second, false);))
    }
  ;

Single_MAC_Address
  : ETHER {
      LangTrace("Single_MAC_Address => <ether>");
      ACT(GUARD($$ = new CQrelFWAddressEther($1, false);))
    }
  ;

MAC_List
  : MAC_Address {
      LangTrace("MAC_Address* => MAC_Address");
      ACT(auto address = own($1);
          std::unique_ptr<CQrelFWAddressList> list;
          GUARD(list = std::make_unique<CQrelFWAddressList>();
                if (list->add(address.get())) address.release();)
          $$ = give(list);)
    }
  | MAC_List "," MAC_Address {
      LangTrace("MAC_Address* => MAC_Address* , MAC_Address");
      ACT(auto list = own($1);
          auto address = own($3);
          if (list->add(address.get())) address.release();
          $$ = give(list);)
    }
  ;

Single_MAC_Or_List
  : MAC_Address {
      LangTrace("Single_Mac_Or_List => MAC_Address");
      ACT(auto address = own($1);
          std::unique_ptr<CQrelFWAddressList> list;
          GUARD(list = std::make_unique<CQrelFWAddressList>();
                if (list->add(address.get())) address.release();)
          $$ = give(list);)
    }
  | "{" MAC_List "}" { LangTrace("Single_Mac_Or_List => { MAC_Address* }"); $$ = $2; }
  | "{" MAC_List "," "}" { LangTrace("Single_Mac_Or_List => { MAC_Address* }"); $$ = $2; }
  ;

PYX_Port
  : "keyword pyxport" UUID_PORT {
      LangTrace("PYX_Port => pyxport <id:port>");
      ACT($$ = LangVnicTokenPort($2, pyx_port_t::kSwitchPort);)
    }
  | "keyword pyxport" STRING {
      LangTrace("PYX_Port => pyxport <string>");
      ACT($$ = LangSwitchTextPort(SINK, $2);)
    }
  | "keyword pyxswitch" STRING "keyword port" DECIMAL {
      LangTrace("PYX_Port => pyxswitch <string> port <port>");
      ACT($$ = LangSwitchPort(SINK, $2, $4);)
    }
  | "keyword vnic" UUID_PORT {
      LangTrace("PYX_Port => vnic <id:port>");
      ACT($$ = LangVnicTokenPort($2, pyx_port_t::kVnic);)
    }
  | "keyword vnic" STRING {
      LangTrace("PYX_Port => vnic <string>");
      ACT($$ = LangVnicTextPort(SINK, $2);)
    }
  ;

Optional_PYX_Port
  : %empty {
      LangTrace("PYX_Port? => <empty>");
      ACT($$ = LangCarrierPort(LangDefaultPortCopy());)
    }
  | "keyword of" PYX_Port { LangTrace("PYX_Port? => of PYX_Port"); $$ = LangCarrierPort($2); }
  | "keyword to" PYX_Port { LangTrace("PYX_Port? => to PYX_Port"); $$ = LangCarrierPort($2); }
  ;

Single_Connection
  : "keyword from" Single_IP_Address_Or_Any "keyword port" DECIMAL "keyword to" Single_IP_Address_Or_Any "keyword port" DECIMAL {
      LangTrace("Connection => from Single_IP_Address_Or_Any port <port> to Single_IP_Address_Or_Any port <port>");
      ACT(auto src = own($2);
          auto dst = own($6);
          GUARD($$ = LangConnectionFromAddresses(SINK, src.release(), $4, dst.release(), $8);))
    }
  | "keyword from" Single_IP_Or_Any_Port "keyword to" Single_IP_Or_Any_Port {
      LangTrace("Connection => from Single_IP_Or_Any_Port to Single_IP_Or_Any_Port");
      ACT(GUARD($$ = LangConnectionFromPairs($2, $4);))
    }
  ;

Connection_List
  : Single_Connection {
      LangTrace("Connection* => Connection");
      ACT(auto connection = own($1);
          std::unique_ptr<CQrelFWConnectionList> list;
          GUARD(list = std::make_unique<CQrelFWConnectionList>();)
          list->add(connection.release());
          $$ = give(list);)
    }
  | Connection_List "," Single_Connection {
      LangTrace("Connection* => Connection* , Connection");
      ACT(auto list = own($1);
          list->add($3);
          $$ = give(list);)
    }
  ;

ID_List
  : DECIMAL {
      LangTrace("<number*> => <number>");
      ACT(uint32_t id = LangWord(SINK, $1, "rule id value overflows");
          std::unique_ptr<CQrelFWIDList> list;
          GUARD(list = std::make_unique<CQrelFWIDList>();
                list->add(id);)
          $$ = give(list);)
    }
  | ID_List "," DECIMAL {
      LangTrace("<number*> => <number*> , <number>");
      ACT(auto list = own($1);
          uint32_t id = LangWord(SINK, $3, "rule id value overflows");
          GUARD(list->add(id);)
          $$ = give(list);)
    }
  ;

Single_ID_Or_List
  : DECIMAL {
      LangTrace("Single_ID_Or_List => <number>");
      ACT(uint32_t id = LangWord(SINK, $1, "rule id value overflows");
          std::unique_ptr<CQrelFWIDList> list;
          GUARD(list = std::make_unique<CQrelFWIDList>();
                list->add(id);)
          $$ = give(list);)
    }
  | "{" ID_List "}" { LangTrace("Single_ID_Or_List => { <number*> }"); $$ = $2; }
  | "{" ID_List "," "}" { LangTrace("Single_ID_Or_List => { <number*> }"); $$ = $2; }
  ;

Rule_List
  : Single_Rule ";" {
      LangTrace("Rule* => Rule ;");
      ACT(auto rule = own($1);
          std::unique_ptr<CQrelFWRuleList> list;
          GUARD(list = std::make_unique<CQrelFWRuleList>();)
          list->addRule(rule.get());
          rule.release();
          // With no lookahead read, the scanner stands right after the ';'.
          if (yychar == YYEMPTY) LangTakeQuickRules(SINK, list.get());
          $$ = give(list);)
    }
  | Rule_List Single_Rule ";" {
      LangTrace("Rule* => Rule* Rule ;");
      ACT(auto list = own($1);
          auto rule = own($2);
          list->addRule(rule.get());
          rule.release();
          if (yychar == YYEMPTY) LangTakeQuickRules(SINK, list.get());
          $$ = give(list);)
    }
  ;

Set_of_Rules
  : "{" Rule_List "}" { LangTrace("Set_of_Rules => { Rule* ; }"); $$ = $2; }
  ;

Rule_Position
  : %empty { LangTrace("Rule_Position => <empty>"); $$ = kLangNoPosition; }
  | "keyword at" DECIMAL { LangTrace("Rule_Position => at <number>"); $$ = $2; }
  ;

Single_Rule
  : "keyword rule" DECIMAL Rule_Position Rule_Direction Optional_Rule_AF Rule_Protocol Optional_Protocol_Spec Src_Addr_Spec Optional_Port_Spec Dst_Addr_Spec Optional_Port_Spec Rule_Action Optional_Rule_Tag {
      LangTrace("Rule => rule <number> Rule_Position Rule_Direction Rule_AF? Rule_Protocol Protocol_Spec? Src_Addr_Spec Optional_Port_Spec? Dst_Addr_Spec Optional_Port_Spec? Rule_Action Rule_Tag?");
      ACT($$ = LangBuildRule(SINK, LangRuleParts{$2, $3, static_cast<uint32_t>($4), static_cast<uint32_t>($5), $13, $6, $7, $8, $9, $10, $11, $12});)
    }
  ;

Optional_Protocol_Spec
  : %empty {
      LangTrace("Protocol_Spec? => <empty>");
      $$ = nullptr;  // the rule reads no list as an empty one
    }
  | Protocol_Spec { LangTrace("Protocol_Spec? => Protocol_Spec"); $$ = $1; }
  ;

Rule_Direction
  : "keyword inout" { LangTrace("Rule_Direction => inout"); $$ = kLangDirection<KW_INOUT>; }
  | "keyword in" { LangTrace("Rule_Direction => in"); $$ = kLangDirection<KW_IN>; }
  | "keyword out" { LangTrace("Rule_Direction => out"); $$ = kLangDirection<KW_OUT>; }
  ;

Optional_Rule_AF
  : %empty { LangTrace("Rule_AF? => <empty>"); $$ = kLangBothFamilies; }
  | "keyword inet" { LangTrace("Rule_AF? => inet"); $$ = kLangFamily<KW_INET>; }
  | "keyword inet6" { LangTrace("Rule_AF? => inet6"); $$ = kLangFamily<KW_INET6>; }
  ;

Optional_Rule_Tag
  : %empty { LangTrace("Rule_Tag? => <empty>"); $$ = ""; }
  | "keyword tag" STRING {
      LangTrace("Rule_Tag? => <string>");
      ACT($$ = LangParseContext::current()->keepText($2, strnlen($2, CQrelFWRule::kTagSize - 1));)
    }
  ;

Rule_Protocol
  : "keyword protocol" "keyword any" {
      LangTrace("Rule_Protocol => protocol any");
      ACT(GUARD($$ = new CQrelFWProtocol(false, 0, true, false);))
    }
  | "keyword protocol" STRING {
      LangTrace("Rule_Protocol => protocol <string>");
      ACT(uint16_t number = LangProtocolNumber(SINK, $2);
          GUARD($$ = new CQrelFWProtocol(true, number, true, false);))
    }
  | "keyword not" "keyword protocol" STRING {
      LangTrace("Rule_Protocol => not protocol <string>");
      ACT(uint16_t number = LangProtocolNumber(SINK, $3);
          GUARD($$ = new CQrelFWProtocol(true, number, true, true);))
    }
  | "keyword protocol" DECIMAL {
      LangTrace("Rule_Protocol => protocol <number>");
      ACT(if (static_cast<uint64_t>($2) > kLangProtocolMax)
            SINK.fail(FW_STATUS_INTEGER_TOO_LARGE, "ip protocol value overflows");
          GUARD($$ = new CQrelFWProtocol(true, static_cast<uint16_t>($2), true, false);))
    }
  | "keyword not" "keyword protocol" DECIMAL {
      LangTrace("Rule_Protocol => not protocol <number>");
      ACT(if (static_cast<uint64_t>($3) > kLangProtocolMax)
            SINK.fail(FW_STATUS_INTEGER_TOO_LARGE, "ip protocol value overflows");
          GUARD($$ = new CQrelFWProtocol(true, static_cast<uint16_t>($3), true, true);))
    }
  | "keyword ethertype" "keyword any" {
      LangTrace("Rule_Protocol => ethertype any");
      ACT(GUARD($$ = new CQrelFWProtocol(false, 0, false, false);))
    }
  | "keyword ethertype" DECIMAL {
      LangTrace("Rule_Protocol => ethertype <number>");
      ACT(if (static_cast<uint64_t>($2) > kLangEtherTypeMax)
            SINK.fail(FW_STATUS_INTEGER_TOO_LARGE, "ether type value overflows");
          GUARD($$ = new CQrelFWProtocol(true, static_cast<uint16_t>($2), false, false);))
    }
  | "keyword not" "keyword ethertype" DECIMAL {
      LangTrace("Rule_Protocol => not ethertype <number>");
      ACT(if (static_cast<uint64_t>($3) > kLangEtherTypeMax)
            SINK.fail(FW_STATUS_INTEGER_TOO_LARGE, "ether type value overflows");
          GUARD($$ = new CQrelFWProtocol(true, static_cast<uint16_t>($3), false, true);))
    }
  ;

Src_Addr_Spec
  : "keyword from" Address_Spec { LangTrace("Src_Addr_Spec => from Addr_Spec"); $$ = $2; }
  ;

Dst_Addr_Spec
  : "keyword to" Address_Spec { LangTrace("Dst_Addr_Spec => to Addr_Spec"); $$ = $2; }
  ;

Address_Spec
  : "keyword any" {
      LangTrace("Addr_Spec => any");
      $$ = nullptr;  // the rule reads no address as any
    }
  | "keyword ip" IP_Address { LangTrace("Addr_Spec => ip IP_Address"); $$ = $2; }
  | IP_Address { LangTrace("Addr_Spec => IP_Address"); $$ = $1; }
  | "keyword mac" MAC_Address { LangTrace("Addr_Spec => mac MAC_Address"); $$ = $2; }
  | MAC_Address { LangTrace("Addr_Spec => MAC_Address"); $$ = $1; }
  | "keyword addrset" STRING {
      LangTrace("Addr_Spec => addrset <string>");
      ACT(GUARD($$ = new CQrelFWAddrSetID($2, false);))
    }
  | STRING {
      LangTrace("Addr_Spec => <string>");
      ACT(GUARD($$ = new CQrelFWAddrSetID($1, false);))
    }
  | "keyword not" "keyword ip" IP_Address {
      LangTrace("Addr_Spec => not ip IP_Address");
      $3->setNegate(true);
      $$ = $3;
    }
  | "keyword not" IP_Address {
      LangTrace("Addr_Spec => not IP_Address");
      $2->setNegate(true);
      $$ = $2;
    }
  | "keyword not" "keyword mac" MAC_Address {
      LangTrace("Addr_Spec => not mac MAC_Address");
      $3->setNegate(true);
      $$ = $3;
    }
  | "keyword not" MAC_Address {
      LangTrace("Addr_Spec => not MAC_Address");
      $2->setNegate(true);
      $$ = $2;
    }
  | "keyword not" "keyword addrset" STRING {
      LangTrace("Addr_Spec => not addrset <string>");
      ACT(GUARD($$ = new CQrelFWAddrSetID($3, false);)
          $$->setNegate(true);)
    }
  | "keyword not" STRING {
      LangTrace("Addr_Spec => not <string>");
      ACT(GUARD($$ = new CQrelFWAddrSetID($2, false);)
          $$->setNegate(true);)
    }
  ;

Optional_Port_Spec
  : %empty {
      LangTrace("Optional_Port_Spec? => <empty>");
      $$ = nullptr;  // the rule reads no list as an empty one
    }
  | Single_Port_Spec {
      LangTrace("Optional_Port_Spec? => Port_Spec");
      ACT($$ = LangSpecListOf(SINK, own($1));)
    }
  ;

Single_Port_Spec
  : "keyword port" DECIMAL {
      LangTrace("Port_Spec => port <number>");
      ACT(LangCheckPort(SINK, $2);
          GUARD($$ = new CQrelFWProtocolSpecL4Port(0, static_cast<uint16_t>($2), false);))
    }
  | "keyword port" RANGE {
      LangTrace("Port_Spec => port <number-number>");
      ACT(LangCheckPortRange(SINK, $2);
          GUARD($$ = new CQrelFWProtocolSpecL4PortRange(0, static_cast<uint16_t>($2.low),
                                                        static_cast<uint16_t>($2.high), false);))
    }
  | "keyword port" "{" L4_Port_List "}" { LangTrace("Port_Spec => port { L4_Port* }"); $$ = $3; }
  | "keyword port" "{" L4_Port_List "," "}" {
      LangTrace("Port_Spec => port { L4_Port*, }");
      $$ = $3;
    }
  | "keyword not" "keyword port" DECIMAL {
      ACT(LangCheckPort(SINK, $3);
          GUARD($$ = new CQrelFWProtocolSpecL4Port(0, static_cast<uint16_t>($3), true);))
    }
  | "keyword not" "keyword port" RANGE {
      ACT(LangCheckPortRange(SINK, $3);
          GUARD($$ = new CQrelFWProtocolSpecL4PortRange(0, static_cast<uint16_t>($3.low),
                                                        static_cast<uint16_t>($3.high), true);))
    }
  | "keyword not" "keyword port" "{" L4_Port_List "}" {
      $4->setNegate(true);
      $$ = $4;
    }
  | "keyword not" "keyword port" "{" L4_Port_List "," "}" {
      $4->setNegate(true);
      $$ = $4;
    }
  ;

Protocol_Spec
  : Single_Proto_Spec {
      LangTrace("Protocol_Spec => Proto_Spec");
      ACT(auto spec = own($1);
          std::unique_ptr<CQrelFWProtocolSpecList> list;
          GUARD(list = std::make_unique<CQrelFWProtocolSpecList>(0);)
          addSpec(*list, std::move(spec));
          $$ = give(list);)
    }
  | "keyword with" "{" Proto_Spec_List "}" {
      LangTrace("Protocol_Spec => with { Proto_Spec* }");
      $$ = $3;
    }
  | "keyword with" "{" Proto_Spec_List "," "}" {
      LangTrace("Protocol_Spec => with { Proto_Spec* }");
      $$ = $3;
    }
  ;

Proto_Spec_List
  : Single_Proto_Spec {
      LangTrace("Proto_Spec* => Proto_Spec");
      ACT(auto spec = own($1);
          std::unique_ptr<CQrelFWProtocolSpecList> list;
          GUARD(list = std::make_unique<CQrelFWProtocolSpecList>(0);)
          addSpec(*list, std::move(spec));
          $$ = give(list);)
    }
  | Proto_Spec_List "," Single_Proto_Spec {
      LangTrace("Proto_Spec* => Proto_Spec* , Proto_Spec");
      ACT(auto list = own($1);
          auto spec = own($3);
          addSpec(*list, std::move(spec));
          $$ = give(list);)
    }
  ;

Single_Proto_Spec
  : "keyword stateless" {
      LangTrace("Proto_Spec => stateless");
      ACT(GUARD($$ = new CQrelFWProtocolSpecStateless();))
    }
  | "keyword dscp" STRING {
      LangTrace("Proto_Spec => dscp <hex>");
      ACT(int value = 0;
          if (!string2int($2, 16, &value))
            throw CUnsupportedException(FW_STATUS_BAD_DSCP_MARKINGS, "bad dscp markings");
          GUARD($$ = newDscp(value);))
    }
  | "keyword dscp" DECIMAL {
      LangTrace("Proto_Spec => dscp <hex>");
      ACT(GUARD($$ = newDscp($2);))
    }
  | "keyword flag" Single_TCP_Flag_Or_List {
      LangTrace("Proto_Spec => flag TCP_Flag_Or_List");
      ACT(GUARD($$ = new CQrelFWProtocolSpecTCPFlags(0, static_cast<uint16_t>($2), false);))
    }
  | "keyword option" STRING {
      LangTrace("Proto_Spec => option <string>");
      ACT(GUARD($$ = new CQrelFWProtocolSpecTCPOptions(
                    0, reinterpret_cast<const uint8_t*>($2),
                    static_cast<uint32_t>(std::strlen($2)), false);))
    }
  | "keyword icmptype" DECIMAL {
      LangTrace("Proto_Spec => icmptype <number>");
      ACT(checkIcmp(SINK, $2, 0);
          GUARD($$ = new CQrelFWProtocolSpecICMPType(0, static_cast<uint8_t>($2), false);))
    }
  | "keyword typecode" RANGE {
      LangTrace("Proto_Spec => typecode <number:number>");
      ACT(checkIcmp(SINK, static_cast<uint32_t>($2.low), static_cast<uint32_t>($2.high));
          GUARD($$ = new CQrelFWProtocolSpecICMPType(0, static_cast<uint8_t>($2.low),
                                                     static_cast<uint8_t>($2.high), false);))
    }
  | "keyword not" "keyword flag" Single_TCP_Flag_Or_List {
      LangTrace("Proto_Spec => not flag TCP_Flag_Or_List");
      ACT(GUARD($$ = new CQrelFWProtocolSpecTCPFlags(0, static_cast<uint16_t>($3), true);))
    }
  | "keyword not" "keyword option" STRING {
      LangTrace("Proto_Spec => not option <string>");
      ACT(GUARD($$ = new CQrelFWProtocolSpecTCPOptions(
                    0, reinterpret_cast<const uint8_t*>($3),
                    static_cast<uint32_t>(std::strlen($3)), true);))
    }
  | "keyword not" "keyword icmptype" DECIMAL {
      LangTrace("Proto_Spec => not icmptype <number>");
      ACT(checkIcmp(SINK, $3, 0);
          GUARD($$ = new CQrelFWProtocolSpecICMPType(0, static_cast<uint8_t>($3), true);))
    }
  | "keyword not" "keyword typecode" RANGE {
      LangTrace("Proto_Spec => not typecode <number>");
      ACT(checkIcmp(SINK, static_cast<uint32_t>($3.low), static_cast<uint32_t>($3.high));
          GUARD($$ = new CQrelFWProtocolSpecICMPType(0, static_cast<uint8_t>($3.low),
                                                     static_cast<uint8_t>($3.high), true);))
    }
  ;

L4_Port_List
  : DECIMAL {
      LangTrace("L4_Port* => <number>");
      ACT(LangCheckPort(SINK, $1);
          std::unique_ptr<CQrelFWProtocolSpecL4PortSet> set;
          GUARD(set = std::make_unique<CQrelFWProtocolSpecL4PortSet>(0, false);)
          set->addPort(static_cast<uint16_t>($1));
          $$ = give(set);)
    }
  | RANGE {
      LangTrace("L4_Port* => <number-number>");
      ACT(LangCheckPortRange(SINK, $1);
          std::unique_ptr<CQrelFWProtocolSpecL4PortSet> set;
          GUARD(set = std::make_unique<CQrelFWProtocolSpecL4PortSet>(0, false);)
          set->addPortRange(static_cast<uint16_t>($1.low), static_cast<uint16_t>($1.high));
          $$ = give(set);)
    }
  | L4_Port_List "," DECIMAL {
      LangTrace("L4_Port* => L4_Port* , <number>");
      ACT(auto set = own($1);
          LangCheckPort(SINK, $3);
          set->addPort(static_cast<uint16_t>($3));
          $$ = give(set);)
    }
  | L4_Port_List "," RANGE {
      LangTrace("L4_Port* => L4_Port* , <number-number>");
      ACT(auto set = own($1);
          LangCheckPortRange(SINK, $3);
          set->addPortRange(static_cast<uint16_t>($3.low), static_cast<uint16_t>($3.high));
          $$ = give(set);)
    }
  ;

Single_TCP_Flag_Or_List
  : TCP_Flag { LangTrace("TCP_Flag_Or_List => TCP_Flag"); $$ = $1; }
  | "{" TCP_Flag_List "}" { LangTrace("TCP_Flag_Or_List => { TCP_Flag* }"); $$ = $2; }
  | "{" TCP_Flag_List "," "}" { LangTrace("TCP_Flag_Or_List => { TCP_Flag* }"); $$ = $2; }
  ;

TCP_Flag_List
  : TCP_Flag { LangTrace("TCP_Flag* => TCP_Flag"); $$ = $1; }
  | TCP_Flag_List "," TCP_Flag { LangTrace("TCP_Flag* => TCP_Flag* , TCP_Flag"); $$ = $1 | $3; }
  ;

TCP_Flag
  : DECIMAL {
      LangTrace("TCP_Flag => <hex>");
      ACT(if (static_cast<uint64_t>($1) > kLangTcpFlagsMax)
            SINK.fail(FW_STATUS_INTEGER_TOO_LARGE, "TCP flag value overflows");
          $$ = static_cast<uint32_t>($1);)
    }
  | "keyword SYN" { LangTrace("TCP_Flag => SYN"); $$ = kLangTcpFlag<KW_SYN>; }
  | "keyword FIN" { LangTrace("TCP_Flag => FIN"); $$ = kLangTcpFlag<KW_FIN>; }
  | "keyword RST" { LangTrace("TCP_Flag => RSH"); $$ = kLangTcpFlag<KW_RST>; }
  | "keyword PSH" { LangTrace("TCP_Flag => PSH"); $$ = kLangTcpFlag<KW_PSH>; }
  | "keyword ACK" { LangTrace("TCP_Flag => ACK"); $$ = kLangTcpFlag<KW_ACK>; }
  | "keyword URG" { LangTrace("TCP_Flag => URG"); $$ = kLangTcpFlag<KW_URG>; }
  | "keyword ECE" { LangTrace("TCP_Flag => ECE"); $$ = kLangTcpFlag<KW_ECE>; }
  | "keyword CWR" { LangTrace("TCP_Flag => CWR"); $$ = kLangTcpFlag<KW_CWR>; }
  | "keyword NS" { LangTrace("TCP_Flag => NS"); $$ = kLangTcpFlag<KW_NS>; }
  ;

Optional_Rule_Action_Flag
  : %empty { LangTrace("Action_Flag_Or_List? => <empty>"); $$ = LangActionFlags{0, 0}; }
  | With_Rule_Action_Flag {
      LangTrace("Action_Flag_Or_List? => With_Rule_Action_Flag");
      $$ = $1;
    }
  | As_Dynamic_App { LangTrace("Action_Flag_Or_List? => As_Dynamic_App"); $$ = $1; }
  | With_Rule_Action_Flag As_Dynamic_App {
      LangTrace("Action_Flag_Or_List? => With_Rule_Action_Flag As_Dynamic_App");
      $$ = LangActionFlags{static_cast<uint16_t>($1.flags | $2.flags), $2.application};
    }
  ;

With_Rule_Action_Flag
  : "keyword with" "keyword log" {
      LangTrace("With_Rule_Action_Flag => with log");
      $$ = LangActionFlags{kLangActionFlag<KW_LOG>, 0};
    }
  | "keyword with" "keyword copy" {
      LangTrace("With_Rule_Action_Flag => with copy");
      $$ = LangActionFlags{kLangActionFlag<KW_COPY>, 0};
    }
  | "keyword with" "keyword noflow" {
      LangTrace("With_Rule_Action_Flag => with noflow");
      $$ = LangActionFlags{kLangActionFlag<KW_NOFLOW>, 0};
    }
  | "keyword with" "{" Rule_Action_Flag_List "}" {
      LangTrace("With_Rule_Action_Flag => with { Rule_Action_Flag_List }");
      $$ = LangActionFlags{static_cast<uint16_t>($3), 0};
    }
  | "keyword with" "{" Rule_Action_Flag_List "," "}" {
      LangTrace("With_Rule_Action_Flag => with { Rule_Action_Flag_List, }");
      $$ = LangActionFlags{static_cast<uint16_t>($3), 0};
    }
  ;

Rule_Action_Flag_List
  : "keyword log" { LangTrace("Rule_Action_Flag_List => log"); $$ = kLangActionFlag<KW_LOG>; }
  | "keyword copy" { LangTrace("Rule_Action_Flag_List => copy"); $$ = kLangActionFlag<KW_COPY>; }
  | "keyword noflow" { LangTrace("Rule_Action_Flag_List => noflow"); $$ = kLangActionFlag<KW_NOFLOW>; }
  | Rule_Action_Flag_List "," "keyword log" {
      LangTrace("Rule_Action_Flag_List => Rule_Action_Flag_List, log");
      $$ = actionFlag(static_cast<uint16_t>($1), kLangActionFlag<KW_LOG>, "log");
    }
  | Rule_Action_Flag_List "," "keyword copy" {
      LangTrace("Rule_Action_Flag_List => Rule_Action_Flag_List, copy");
      $$ = actionFlag(static_cast<uint16_t>($1), kLangActionFlag<KW_COPY>, "copy");
    }
  | Rule_Action_Flag_List "," "keyword noflow" {
      LangTrace("Rule_Action_Flag_List => Rule_Action_Flag_List, noflow");
      $$ = actionFlag(static_cast<uint16_t>($1), kLangActionFlag<KW_NOFLOW>, "noflow");
    }
  ;

As_Dynamic_App
  : "keyword as" "keyword ftp" { LangTrace("As_Dynamic_App => as ftp"); $$ = LangActionFlags{kLangApplicationFlag, kLangApplication<KW_FTP>}; }
  | "keyword as" "keyword oracle" { LangTrace("As_Dynamic_App => as oracle"); $$ = LangActionFlags{kLangApplicationFlag, kLangApplication<KW_ORACLE>}; }
  | "keyword as" "keyword sunrpc" { LangTrace("As_Dynamic_App => as sunrpc"); $$ = LangActionFlags{kLangApplicationFlag, kLangApplication<KW_SUNRPC>}; }
  | "keyword as" "keyword dcerpc" { LangTrace("As_Dynamic_App => as dcerpc"); $$ = LangActionFlags{kLangApplicationFlag, kLangApplication<KW_DCERPC>}; }
  ;

Rule_Action
  : Single_Rule_Action Optional_Rule_Action_Flag {
      LangTrace("Rule_Action => Action Action_Flag?");
      ACT($$ = LangFlaggedAction(SINK, own($1), $2);)
    }
  ;

Pool_Option
  : "keyword round-robin" { LangTrace("Pool_Option => round-robin"); $$ = kLangPoolOption<KW_ROUND_ROBIN>; }
  | "keyword random" { LangTrace("Pool_Option => random"); $$ = kLangPoolOption<KW_RANDOM>; }
  | "keyword tcp-conn-balance" { LangTrace("Pool_Option => tcp-conn-balance"); $$ = kLangPoolOption<KW_TCP_CONN_BALANCE>; }
  ;

Optional_Persist_Timeout
  : %empty { LangTrace("persist_timeout? => <empty>"); $$ = 0; }
  | DECIMAL {
      LangTrace("persist_timeout? => val");
      // The field is 16 bits: a larger timeout would silently become another one.
      ACT(if (static_cast<uint64_t>($1) > kLangPersistTimeoutMax)
            SINK.fail(FW_STATUS_INTEGER_TOO_LARGE, "persist timeout value overflows");
          $$ = static_cast<uint32_t>($1);)
    }
  ;

Single_Rule_Action
  : "keyword drop" { LangTrace("Action => drop"); ACT(GUARD($$ = new CQrelFWRuleActionDrop();)) }
  | "keyword pass/accept" { LangTrace("Action => accept"); $$ = nullptr; }
  | "keyword reject/deny" { LangTrace("Action => reject"); ACT(GUARD($$ = new CQrelFWRuleActionReject();)) }
  | "keyword punt" { LangTrace("Action => punt"); ACT(GUARD($$ = new CQrelFWRuleActionPunt();)) }
  | "keyword copy" { LangTrace("Action => copy"); ACT(GUARD($$ = new CQrelFWRuleActionCopy();)) }
  | "keyword jumpto" STRING {
      LangTrace("Action => jumpto <string>");
      ACT(GUARD($$ = new CQrelFWRuleActionJumpto($2);))
    }
  | "keyword divert" { LangTrace("Action => divert"); ACT(GUARD($$ = new CQrelFWRuleActionDivert();)) }
  | "keyword macrewrite" ETHER {
      LangTrace("Action => macrewrite <ether>");
      ACT(GUARD($$ = new CQrelFWRuleActionMacRewrite($2.octet);))
    }
  | "keyword snat" "keyword addrset" STRING {
      LangTrace("Action => snat addrset <string>");
      ACT(auto address = addrSetRef(SINK, $3);
          GUARD($$ = new CQrelFWRuleActionSNAT(address.get()); address.release();))
    }
  | "keyword snat" "keyword ip" IP_Address {
      LangTrace("Action => snat ip IP_Address");
      ACT(auto address = own($3);
          GUARD($$ = new CQrelFWRuleActionSNAT(address.get()); address.release();))
    }
  | "keyword dnat" "keyword addrset" STRING "keyword port" DECIMAL "keyword poolopt" Pool_Option Optional_Persist_Timeout {
      LangTrace("Action => dnat addrset <string> port <number> poolopt <Pool_Option> Persist_Timeout?");
      ACT(LangCheckPort(SINK, $5);
          auto address = addrSetRef(SINK, $3);
          GUARD($$ = newDnat(address, $7, $5, $8);))
    }
  | "keyword dnat" "keyword addrset" STRING "keyword port" DECIMAL {
      LangTrace("Action => dnat addrset <string> port <number>");
      ACT(LangCheckPort(SINK, $5);
          auto address = addrSetRef(SINK, $3);
          GUARD($$ = newDnat(address, 0, $5, 0);))
    }
  | "keyword dnat" "keyword addrset" STRING "keyword port" RANGE "keyword poolopt" Pool_Option Optional_Persist_Timeout {
      LangTrace("Action => dnat addrset <string> port <number-number> poolopt <Pool_Option> Persist_Timeout?");
      ACT(LangCheckPortRange(SINK, $5);
          auto address = own<CQrelFWAddress>(new CQrelFWAddrSetID($3, false));
          $$ = newDnat(address, $7, $5, $8);)
    }
  | "keyword dnat" "keyword addrset" STRING "keyword port" RANGE {
      LangTrace("Action => dnat addrset <string> port <number-number>");
      ACT(LangCheckPortRange(SINK, $5);
          auto address = own<CQrelFWAddress>(new CQrelFWAddrSetID($3, false));
          $$ = newDnat(address, 0, $5, 0);)
    }
  | "keyword dnat" "keyword addrset" STRING "keyword poolopt" Pool_Option Optional_Persist_Timeout {
      LangTrace("Action => dnat addrset <string> poolopt <Pool_Option> Persist_Timeout?");
      ACT(auto address = addrSetRef(SINK, $3);
          GUARD($$ = newDnat(address, $5, $6);))
    }
  | "keyword dnat" "keyword addrset" STRING {
      LangTrace("Action => dnat addrset <string>");
      ACT(auto address = addrSetRef(SINK, $3);
          GUARD($$ = newDnat(address, 0, 0);))
    }
  | "keyword dnat" "keyword ip" IP_Address "keyword port" RANGE {
      LangTrace("Action => dnat ip IP_Address port <number-number>");
      ACT(auto address = own($3);
          LangCheckPortRange(SINK, $5);
          $$ = newDnat(address, 0, $5, 0);)
    }
  | "keyword dnat" "keyword ip" IP_Address "keyword port" DECIMAL {
      LangTrace("Action => dnat ip IP_Address port <number>");
      ACT(auto address = own($3);
          LangCheckPort(SINK, $5);
          GUARD($$ = newDnat(address, 0, $5, 0);))
    }
  | "keyword dnat" "keyword ip" IP_Address {
      LangTrace("Action => dnat ip IP_Address");
      ACT(auto address = own($3);
          GUARD($$ = newDnat(address, 0, 0);))
    }
  ;

%%
