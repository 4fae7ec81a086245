// An account's name as Winlogon pairs it with a domain: parsed from what a
// person typed or from Winlogon's values, compared as Windows compares
// account names, and printed one way everywhere.
#pragma once

#include "autologon/Winlogon.h"
#include "platform/Buffer.h"
#include "platform/Platform.h"

#include <string_view>

namespace autologon {

enum class AccountForm : unsigned char {
  Plain,         // "name": Winlogon pairs it with DefaultDomainName, else this computer
  ThisComputer,  // ".\name"
  Domain,        // "DOMAIN\name"
  Principal,     // "name@domain": it carries its own domain
};

enum class AccountParse : unsigned char {
  Ok,
  Empty,      // no name, or "DOMAIN\" alone
  Malformed,  // "\name", "A\b\c": no account Winlogon could pair
  NoMemory,
};

struct AccountName {
  AccountForm form = AccountForm::Plain;
  platform::Buffer<char16_t> name;
  platform::Buffer<char16_t> domain;  // as typed: Domain only

  // Whether the name comes with a domain that is written as DefaultDomainName.
  bool NamesDomain() const { return form == AccountForm::ThisComputer || form == AccountForm::Domain; }
};

// The first line of what was typed.
AccountParse ParseAccountName(std::u16string_view typed, AccountName* account);

// The account Winlogon's values name: DefaultUserName as it stands (a
// plain name or name@domain), which Winlogon pairs with DefaultDomainName.
// False when there is no name.
bool AccountOfWinlogon(const WinlogonValues& now, AccountName* account);

// Whether a domain names this computer for a local account: ".", none, or
// this computer's name.
bool IsThisComputer(std::u16string_view domain);

// The domain Winlogon logs the account on in, by its one rule: the domain
// typed ("." is this computer's name); for a plain name DefaultDomainName
// when it is set, else this computer; for name@domain none (empty).
platform::Status PairedDomain(const AccountName& account, const WinlogonValues& now,
                              platform::Buffer<char16_t>* domain);

// The domain LogonUserW is asked in for the account: the paired one, or
// none (null) for name@domain, which carries its own.
const char16_t* LogonDomainOf(const AccountName& account, const platform::Buffer<char16_t>& paired);

// An account of this computer: its paired domain is this computer; never
// name@domain.
bool IsLocalAccount(const AccountName& account, const WinlogonValues& now);

// What differs between the account asked for and the one Winlogon's values
// name: whether the user name does, and, when a domain was typed, whether
// the domain does (".", none and this computer's name are one domain).
struct AccountDifference {
  bool userName = false;
  bool domainName = false;
  bool Any() const { return userName || domainName; }
};
AccountDifference CompareAccount(const AccountName& asked, const WinlogonValues& now);

// "DOMAIN\name", or the name alone when there is no domain or the name
// carries its own (name@domain).
platform::Buffer<char16_t> PrintAccount(std::u16string_view name, std::u16string_view domain);
// The account Winlogon's values name, printed so.
platform::Buffer<char16_t> PrintAccount(const WinlogonValues& now);

}  // namespace autologon
