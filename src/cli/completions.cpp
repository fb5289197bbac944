#include "cli/completions.h"

#include <algorithm>

namespace tonarc::cli {

namespace {

// What a positional argument's name says it takes.
WordKind positionalKind(std::string_view name) {
  for (std::string_view image : {"IMAGE", "IN", "OUT", "SOURCE", "TARGET", "DEVICE", "file"}) {
    if (name == image || name.starts_with(std::string(image) + " ")) return WordKind::Image;
  }
  if (name == "DIR") return WordKind::Folder;
  if (name.starts_with("FILE")) return WordKind::File;
  return WordKind::Other;
}

// What the value of an option is.
WordKind valueKind(const CLI::Option& option) {
  const std::vector<std::string>& names = option.get_lnames();
  auto named = [&](std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (named("output") || named("floppy")) return WordKind::File;
  return WordKind::Other;
}

bool takesValue(const CLI::Option& option) {
  // A flag, "--wait" among them (its SECONDS come after an '=' only).
  return option.get_type_size_max() > 0 && option.get_expected_min() > 0;
}

CompletedCommand commandOf(const CLI::App& app, std::string name) {
  CompletedCommand command{std::move(name), app.get_description(), {}, {}};
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_positional() && !option->nonpositional()) {
      command.positionals.push_back(
          {option->get_name(), positionalKind(option->get_name()),
           option->get_items_expected_max() >= CLI::detail::expected_max_vector_size});
      continue;
    }
    CompletedOption completed;
    for (const std::string& s : option->get_snames()) completed.names.push_back("-" + s);
    for (const std::string& l : option->get_lnames()) completed.names.push_back("--" + l);
    if (completed.names.empty()) continue;
    completed.help = option->get_description();
    if (completed.help.empty()) completed.help = "show the version";
    completed.value = takesValue(*option) ? valueKind(*option) : WordKind::None;
    command.options.push_back(std::move(completed));
  }
  return command;
}

std::string kindWord(WordKind kind) {
  switch (kind) {
    case WordKind::None: return "none";
    case WordKind::Image: return "image";
    case WordKind::File: return "file";
    case WordKind::Folder: return "folder";
    case WordKind::Other: return "other";
  }
  return "other";
}

// Text inside '...' of a shell.
std::string singleQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string joinedNames(const CompletedCommand& command) {
  std::string words;
  for (const CompletedOption& option : command.options) {
    for (const std::string& name : option.names) words += (words.empty() ? "" : " ") + name;
  }
  return words;
}

std::string bashScript(const std::vector<CompletedCommand>& table) {
  std::string commands;
  for (size_t i = 1; i < table.size(); ++i) commands += (i == 1 ? "" : " ") + table[i].name;
  std::string out =
      "# bash completion for tonarc, made by 'tonarc --completions bash'\n"
      "\n"
      "_tonarc_commands=" + singleQuoted(commands + " help") + "\n"
      "\n"
      "# The options of a subcommand (of the program without one).\n"
      "_tonarc_options() {\n"
      "  case \"$1\" in\n";
  for (const CompletedCommand& command : table) {
    out += "    " + singleQuoted(command.name) + ") echo " + singleQuoted(joinedNames(command)) +
           " ;;\n";
  }
  out +=
      "  esac\n"
      "}\n"
      "\n"
      "# What follows an option: none for a flag.\n"
      "_tonarc_value() {\n"
      "  case \"$1 $2\" in\n";
  for (const CompletedCommand& command : table) {
    for (const CompletedOption& option : command.options) {
      if (option.value == WordKind::None) continue;
      for (const std::string& name : option.names) {
        out += "    " + singleQuoted(command.name + " " + name) + ") echo " +
               kindWord(option.value) + " ;;\n";
      }
    }
  }
  out +=
      "    *) echo none ;;\n"
      "  esac\n"
      "}\n"
      "\n"
      "# What the N-th argument (from 0) of a subcommand is.\n"
      "_tonarc_positional() {\n"
      "  local -a kinds\n"
      "  local repeats=0\n"
      "  case \"$1\" in\n";
  for (const CompletedCommand& command : table) {
    std::string kinds;
    bool repeats = false;
    for (const CompletedPositional& p : command.positionals) {
      kinds += (kinds.empty() ? "" : " ") + kindWord(p.kind);
      repeats = p.repeats;
    }
    out += "    " + singleQuoted(command.name) + ") kinds=(" + kinds + ")" +
           (repeats ? "; repeats=1" : "") + " ;;\n";
  }
  std::string extensions;
  for (const std::string& e : imageExtensions()) extensions += (extensions.empty() ? "" : " ") + e;
  out +=
      "    help) kinds=(command) ;;\n"
      "  esac\n"
      "  if (( $2 < ${#kinds[@]} )); then\n"
      "    echo \"${kinds[$2]}\"\n"
      "  elif (( repeats && ${#kinds[@]} > 0 )); then\n"
      "    echo \"${kinds[${#kinds[@]}-1]}\"\n"
      "  else\n"
      "    echo other\n"
      "  fi\n"
      "}\n"
      "\n"
      "# Image files by their usual names and the folders on the way to them;\n"
      "# any file where none is named so (a floppy device, an image named\n"
      "# otherwise: tonarc goes by what a file holds).\n"
      "_tonarc_words() {\n"
      "  local cur=$2 IFS=$'\\n' e\n"
      "  COMPREPLY=()\n"
      "  case \"$1\" in\n"
      "    image)\n"
      "      for e in " + extensions + "; do\n"
      "        COMPREPLY+=($(compgen -f -X \"!*.$e\" -- \"$cur\"))\n"
      "        COMPREPLY+=($(compgen -f -X \"!*.${e^^}\" -- \"$cur\"))\n"
      "      done\n"
      "      COMPREPLY+=($(compgen -d -- \"$cur\"))\n"
      "      (( ${#COMPREPLY[@]} )) || COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      "      ;;\n"
      "    file) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
      "    folder) COMPREPLY=($(compgen -d -- \"$cur\")) ;;\n"
      "    command)\n"
      "      COMPREPLY=($(IFS=' '; compgen -W \"${_tonarc_commands% help}\" -- \"$cur\"))\n"
      "      return ;;\n"
      "    *) return ;;\n"
      "  esac\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  return 0\n"
      "}\n"
      "\n"
      "_tonarc() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} cmd= expect= w i n=0 only=0\n"
      "  for (( i = 1; i < COMP_CWORD; ++i )); do\n"
      "    w=${COMP_WORDS[i]}\n"
      "    if [[ -n $expect ]]; then\n"
      "      expect=\n"
      "    elif [[ $w == = ]]; then\n"
      "      expect=other\n"
      "    elif (( !only )) && [[ $w == -- ]]; then\n"
      "      only=1\n"
      "    elif (( !only )) && [[ $w == -?* ]]; then\n"
      "      expect=$(_tonarc_value \"$cmd\" \"$w\")\n"
      "      [[ $expect == none ]] && expect=\n"
      "    elif [[ -z $cmd && $n == 0 && \" $_tonarc_commands \" == *\" $w \"* ]]; then\n"
      "      cmd=$w\n"
      "    else\n"
      "      (( ++n ))\n"
      "    fi\n"
      "  done\n"
      "  if [[ -n $expect ]]; then\n"
      "    _tonarc_words \"$expect\" \"$cur\"\n"
      "  elif (( !only )) && [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$(_tonarc_options \"$cmd\")\" -- \"$cur\"))\n"
      "  elif [[ -z $cmd ]] && (( n == 0 )); then\n"
      "    _tonarc_words image \"$cur\"\n"
      "    COMPREPLY=($(compgen -W \"$_tonarc_commands\" -- \"$cur\") \"${COMPREPLY[@]}\")\n"
      "  elif [[ -n $cmd ]]; then\n"
      "    _tonarc_words \"$(_tonarc_positional \"$cmd\" \"$n\")\" \"$cur\"\n"
      "  fi\n"
      "}\n"
      "complete -F _tonarc tonarc\n";
  return out;
}

// Text inside [...] of a zsh option spec, itself inside '...'.
std::string zshHelp(std::string_view help) {
  std::string out;
  for (char c : help) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

std::string zshAction(WordKind kind) {
  switch (kind) {
    case WordKind::Image: return "_tonarc_image";
    case WordKind::File: return "_files";
    case WordKind::Folder: return "_files -/";
    case WordKind::None:
    case WordKind::Other: break;
  }
  return " ";
}

std::string zshSpecs(const CompletedCommand& command, std::string_view indent) {
  std::string out;
  for (const CompletedOption& option : command.options) {
    for (const std::string& name : option.names) {
      std::string spec = name + "[" + zshHelp(option.help) + "]";
      if (option.value != WordKind::None) spec += ":value:" + zshAction(option.value);
      out += std::string(indent) + singleQuoted(spec) + " \\\n";
    }
  }
  for (size_t i = 0; i < command.positionals.size(); ++i) {
    const CompletedPositional& p = command.positionals[i];
    std::string message = p.name;
    std::replace(message.begin(), message.end(), ':', ' ');
    const std::string spec = (p.repeats ? "*" : std::to_string(i + 1)) + ":" + message + ":" +
                             zshAction(p.kind);
    out += std::string(indent) + singleQuoted(spec) + " \\\n";
  }
  return out;
}

std::string zshScript(const std::vector<CompletedCommand>& table) {
  std::string extensions;
  for (const std::string& e : imageExtensions()) extensions += (extensions.empty() ? "" : "|") + e;
  std::string out =
      "#compdef tonarc\n"
      "# zsh completion for tonarc, made by 'tonarc --completions zsh'\n"
      "\n"
      "# Image files by their usual names; any file where none is named so.\n"
      "_tonarc_image() {\n"
      "  _files -g '*.(#i)(" + extensions + ")(-.)' || _files\n"
      "}\n"
      "\n"
      "_tonarc() {\n"
      "  local curcontext=$curcontext state line ret=1\n"
      "  local -a commands\n"
      "  commands=(\n";
  for (size_t i = 1; i < table.size(); ++i) {
    std::string entry = table[i].name + ":" + table[i].summary;
    out += "    " + singleQuoted(entry) + "\n";
  }
  out += "    'help:the help of tonarc or of a subcommand'\n";
  out +=
      "  )\n"
      "  _arguments -C \\\n";
  CompletedCommand program = table.front();
  program.positionals.clear();
  out += zshSpecs(program, "    ");
  out +=
      "    '1: :->command' \\\n"
      "    '*:: :->argument' && ret=0\n"
      "  case $state in\n"
      "    command)\n"
      "      _describe -t commands 'tonarc subcommand' commands && ret=0\n"
      "      _tonarc_image && ret=0\n"
      "      ;;\n"
      "    argument)\n"
      "      curcontext=${curcontext%:*:*}:tonarc-$words[1]:\n"
      "      case $words[1] in\n"
      "        help)\n"
      "          (( CURRENT == 2 )) && _describe -t commands 'tonarc subcommand' commands \\\n"
      "            && ret=0\n"
      "          ;;\n";
  for (size_t i = 1; i < table.size(); ++i) {
    out += "        " + table[i].name + ")\n          _arguments \\\n";
    out += zshSpecs(table[i], "            ");
    out += "            && ret=0\n          ;;\n";
  }
  out +=
      "      esac\n"
      "      ;;\n"
      "  esac\n"
      "  return ret\n"
      "}\n"
      "\n"
      "_tonarc \"$@\"\n";
  return out;
}

std::string fishScript(const std::vector<CompletedCommand>& table) {
  std::string out =
      "# fish completion for tonarc, made by 'tonarc --completions fish'\n"
      "\n"
      "complete -c tonarc -f\n";
  auto options = [&](const CompletedCommand& command, const std::string& condition) {
    for (const CompletedOption& option : command.options) {
      std::string line = "complete -c tonarc -n " + singleQuoted(condition);
      for (const std::string& name : option.names) {
        if (name.starts_with("--")) {
          line += " -l " + name.substr(2);
        } else {
          line += " -s " + name.substr(1);
        }
      }
      if (option.value == WordKind::File || option.value == WordKind::Image ||
          option.value == WordKind::Folder) {
        line += " -r -F";
      } else if (option.value == WordKind::Other) {
        line += " -x";
      }
      out += line + " -d " + singleQuoted(option.help) + "\n";
    }
  };
  options(table.front(), "__fish_use_subcommand");
  out += "complete -c tonarc -n __fish_use_subcommand -F\n";
  for (size_t i = 1; i < table.size(); ++i) {
    out += "complete -c tonarc -n __fish_use_subcommand -a " + table[i].name + " -d " +
           singleQuoted(table[i].summary) + "\n";
  }
  std::string names;
  for (size_t i = 1; i < table.size(); ++i) names += (i == 1 ? "" : " ") + table[i].name;
  out += "complete -c tonarc -n __fish_use_subcommand -a help -d " +
         singleQuoted("the help of tonarc or of a subcommand") + "\n";
  out += "complete -c tonarc -n " + singleQuoted("__fish_seen_subcommand_from help") + " -a " +
         singleQuoted(names) + "\n";
  for (size_t i = 1; i < table.size(); ++i) {
    const CompletedCommand& command = table[i];
    const std::string condition = "__fish_seen_subcommand_from " + command.name;
    options(command, condition);
    const bool files = std::any_of(command.positionals.begin(), command.positionals.end(),
                                   [](const CompletedPositional& p) {
                                     return p.kind == WordKind::Image || p.kind == WordKind::File ||
                                            p.kind == WordKind::Folder;
                                   });
    if (files) out += "complete -c tonarc -n " + singleQuoted(condition) + " -F\n";
  }
  return out;
}

}  // namespace

std::vector<CompletedCommand> completionTable(const CLI::App& program) {
  std::vector<CompletedCommand> table{commandOf(program, "")};
  for (const CLI::App* sub : program.get_subcommands([](const CLI::App*) { return true; })) {
    table.push_back(commandOf(*sub, sub->get_name()));
  }
  return table;
}

const std::vector<std::string>& imageExtensions() {
  static const std::vector<std::string> kExtensions = {"img", "sdk", "hfe", "out",
                                                       "w30", "s50", "ima"};
  return kExtensions;
}

std::optional<std::string> completionScript(std::string_view shell,
                                            const std::vector<CompletedCommand>& table) {
  if (shell == "bash") return bashScript(table);
  if (shell == "zsh") return zshScript(table);
  if (shell == "fish") return fishScript(table);
  return std::nullopt;
}

}  // namespace tonarc::cli
