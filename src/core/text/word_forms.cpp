#include "core/text/word_forms.h"

#include <utility>
#include <vector>

#include "core/text/unicode.h"

namespace kez {
void carry_ascii_capitals(std::string_view word, std::string_view translation,
                          std::string& out) {
  int upper = 0, lower = 0;
  bool first_upper = false, seen = false;
  for (const char c : word) {
    const bool u = c >= 'A' && c <= 'Z', l = c >= 'a' && c <= 'z';
    if (!u && !l) continue;
    if (!seen) first_upper = u;
    seen = true;
    upper += u;
    lower += l;
  }
  const std::size_t from = out.size();
  out.append(translation);
  const auto to_upper = [](char& c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  };
  if (upper + lower >= 2 && lower == 0) {
    for (std::size_t i = from; i < out.size(); ++i) to_upper(out[i]);
  } else if (first_upper) {
    for (std::size_t i = from; i < out.size(); ++i) {
      const char c = out[i];
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        to_upper(out[i]);
        break;
      }
    }
  }
}

std::optional<std::string_view> KeyLookup::translation(std::string_view form,
                                                       bool known_ascii) {
  // One probe by the folded key finds every text that can match the form;
  // its exact key picks an exact match among them.
  const bool ascii = known_ascii || unicode::is_ascii(form);
  std::string_view exact = form;
  std::string_view folded;
  char small[64];           // the folded key of a short ASCII form
  bool lower_case = false;  // an ASCII form that is its own folded key
  bool upper = false;
  if (ascii && form.size() <= sizeof small) {
    for (std::size_t i = 0; i < form.size(); ++i) {
      const char c = form[i];
      const bool u = c >= 'A' && c <= 'Z';
      upper |= u;
      small[i] = u ? static_cast<char>(c - 'A' + 'a') : c;
    }
    folded = {small, form.size()};
    lower_case = !upper;
  } else if (ascii) {
    key_.assign(form);
    for (char& c : key_) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    folded = key_;
    upper = key_ != form;
  } else {
    if (!facts_) facts_ = std::make_unique<unicode::FactTable>();
    unicode::keys_of(form, *facts_, exact_, key_);
    exact = exact_;
    folded = key_;
  }
  const CompiledDictionary::Entry* entry = dict_.find(folded);
  if (!entry) return std::nullopt;
  if (keys_ != KeyUse::folded_only) {
    if (const auto t = lower_case ? entry->exact_as_folded() : entry->exact(exact))
      return t;
  }
  if (keys_ == KeyUse::exact_only) return std::nullopt;
  const std::string_view t = entry->folded();
  // A word without capitals gives the translation as it is.
  if (ascii && !upper) return t;
  capitals_.clear();
  if (ascii && unicode::is_ascii(t)) {
    carry_ascii_capitals(form, t, capitals_);
  } else {
    capitals_ = unicode::carry_capitals(form, t);
  }
  return std::string_view(capitals_);
}

std::shared_ptr<const WordForms> WordForms::build(
    std::shared_ptr<const CompiledDictionary> dict, KeyUse keys) {
  std::shared_ptr<WordForms> forms(new WordForms);
  forms->dict_ = std::move(dict);
  forms->keys_ = keys;
  const CompiledDictionary& d = *forms->dict_;

  // Each form and its translation, one after the other in one string; the
  // table copies what it keeps.
  KeyLookup lookup(d, keys);
  std::string texts;
  std::vector<std::size_t> ends;  // of each form and of its translation, in `texts`
  std::string form;
  const auto add = [&](std::string_view text) {
    const std::optional<std::string_view> t = lookup.translation(text);
    if (!t) return;
    texts.append(text);
    ends.push_back(texts.size());
    texts.append(*t);
    ends.push_back(texts.size());
  };
  for (std::size_t i = 0; i < d.size(); ++i) {
    const CompiledDictionary::Entry& entry = d.entry(i);
    for (std::size_t k = 0; k < entry.exact_keys(); ++k) add(entry.exact_key(k));
    // The folded key as the capitals rule writes it for a word with a
    // capital first, and for a word in capitals.
    const std::string_view key = entry.key();
    add(key);
    for (const std::string_view capitals : {"Aa", "AA"}) {
      form.clear();
      if (unicode::is_ascii(key)) {
        carry_ascii_capitals(capitals, key, form);
      } else {
        form = unicode::carry_capitals(capitals, key);
      }
      if (form != key) add(form);
    }
  }

  std::vector<TranslationTable::KeyAndText> entries;
  entries.reserve(ends.size() / 2);
  for (std::size_t i = 0, from = 0; i < ends.size(); i += 2) {
    const std::string_view all(texts);
    entries.push_back(
        {all.substr(from, ends[i] - from), all.substr(ends[i], ends[i + 1] - ends[i])});
    from = ends[i + 1];
  }
  forms->table_.build(entries, false);
  return forms;
}

}  // namespace kez
