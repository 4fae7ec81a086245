// Parsing, pairing, comparing and printing an account's name.
#include "AccountName.h"

#include "platform/Text.h"

namespace autologon {

namespace {

bool IsPrincipal(std::u16string_view name) { return name.find(u'@') != std::u16string_view::npos; }

// Local accounts live under it; on a cluster node the plain name is the
// virtual server's.
constexpr platform::ComputerNameFormat kThisComputer =
    platform::ComputerNameFormat::PhysicalNetBios;

}  // namespace

AccountParse ParseAccountName(std::u16string_view typed, AccountName* account) {
  *account = AccountName{};
  const std::u16string_view line = platform::FirstLineOf(typed);
  const std::size_t slash = line.find(u'\\');
  std::u16string_view name = line;
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  if (name.empty()) return AccountParse::Empty;
  if (slash == 0 || name.find(u'\\') != std::u16string_view::npos) return AccountParse::Malformed;
  if (!account->name.Assign(name)) return AccountParse::NoMemory;
  if (slash == std::u16string_view::npos) {
    account->form = IsPrincipal(name) ? AccountForm::Principal : AccountForm::Plain;
    return AccountParse::Ok;
  }
  const std::u16string_view domain(line.data(), slash);
  if (domain == u".") {
    account->form = AccountForm::ThisComputer;
    return AccountParse::Ok;
  }
  account->form = AccountForm::Domain;
  return account->domain.Assign(domain) ? AccountParse::Ok : AccountParse::NoMemory;
}

bool AccountOfWinlogon(const WinlogonValues& now, AccountName* account) {
  *account = AccountName{};
  const std::u16string_view name = now.Text(WinlogonValue::DefaultUserName);
  if (name.empty() || !account->name.Assign(name)) return false;
  account->form = IsPrincipal(name) ? AccountForm::Principal : AccountForm::Plain;
  return true;
}

bool IsThisComputer(std::u16string_view domain) {
  if (domain.empty() || domain == u".") return true;
  platform::Buffer<char16_t> computer;
  return platform::ComputerName(kThisComputer, &computer) == platform::kErrorSuccess &&
         platform::EqualNoCase(computer.view(), domain);
}

platform::Status PairedDomain(const AccountName& account, const WinlogonValues& now,
                              platform::Buffer<char16_t>* domain) {
  domain->Clear();
  switch (account.form) {
    case AccountForm::Principal:
      return platform::kErrorSuccess;
    case AccountForm::Domain:
      return domain->Assign(account.domain.view()) ? platform::kErrorSuccess
                                                   : platform::kErrorOutOfMemory;
    case AccountForm::ThisComputer:
      return platform::ComputerName(kThisComputer, domain);
    case AccountForm::Plain:
      break;
  }
  const std::u16string_view stored = now.Text(WinlogonValue::DefaultDomainName);
  if (!stored.empty()) {
    return domain->Assign(stored) ? platform::kErrorSuccess : platform::kErrorOutOfMemory;
  }
  // LogonUserW takes "." for this computer where its name cannot be had.
  if (platform::ComputerName(kThisComputer, domain) != platform::kErrorSuccess || domain->empty()) {
    domain->Assign(u".");
  }
  return platform::kErrorSuccess;
}

const char16_t* LogonDomainOf(const AccountName& account, const platform::Buffer<char16_t>& paired) {
  return account.form == AccountForm::Principal ? nullptr : paired.c_str();
}

bool IsLocalAccount(const AccountName& account, const WinlogonValues& now) {
  platform::Buffer<char16_t> domain;
  return account.form != AccountForm::Principal &&
         PairedDomain(account, now, &domain) == platform::kErrorSuccess &&
         IsThisComputer(domain.view());
}

AccountDifference CompareAccount(const AccountName& asked, const WinlogonValues& now) {
  AccountDifference difference;
  difference.userName = !now.Has(WinlogonValue::DefaultUserName) ||
                        !platform::EqualNoCase(asked.name.view(),
                                               now.Text(WinlogonValue::DefaultUserName));
  if (!asked.NamesDomain()) return difference;
  const std::u16string_view typed = asked.form == AccountForm::ThisComputer
                                        ? std::u16string_view(u".")
                                        : asked.domain.view();
  const std::u16string_view stored = now.Text(WinlogonValue::DefaultDomainName);
  difference.domainName = now.Unreadable(WinlogonValue::DefaultDomainName) ||
                          !(platform::EqualNoCase(typed, stored) ||
                            (IsThisComputer(typed) && IsThisComputer(stored)));
  return difference;
}

platform::Buffer<char16_t> PrintAccount(std::u16string_view name, std::u16string_view domain) {
  platform::Text text;
  if (!domain.empty() && !IsPrincipal(name)) {
    text.Append(domain);
    text.Append(u'\\');
  }
  text.Append(name);
  platform::Buffer<char16_t> printed;
  if (!text.failed()) printed.Assign(text.view());
  return printed;
}

platform::Buffer<char16_t> PrintAccount(const WinlogonValues& now) {
  return PrintAccount(now.Text(WinlogonValue::DefaultUserName),
                      now.Text(WinlogonValue::DefaultDomainName));
}

}  // namespace autologon
