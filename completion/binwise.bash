# bash completion for binwise                              -*- shell-script -*-
# Installed as share/bash-completion/completions/binwise, where bash-completion
# loads it the first time binwise is completed.
#
# Each option stands alone, so only the first word completes to an option;
# after it come the report's name (--report, --print), and the sheet that is
# read (.csv: --import, --count, --receive) or written (.csv or .xlsx:
# --export). A search is the technician's own text: nothing to complete.

_binwise()
{
    local cur prev words cword
    _init_completion || return

    if ((cword == 1)); then
        COMPREPLY=($(compgen -W '--help -h --version -V --export --import
            --report --print --history --count --receive' -- "$cur"))
        return
    fi

    case ${words[1]} in
        --report | --print)
            ((cword == 2)) && COMPREPLY=($(compgen -W 'stock restock' -- "$cur"))
            ;;
        --import)
            if ((cword == 2)); then
                COMPREPLY=($(compgen -W '--as-is' -- "$cur"))
                _filedir csv
            elif ((cword == 3)) && [[ ${words[2]} == --as-is ]]; then
                _filedir csv
            fi
            ;;
        --count | --receive)
            ((cword == 2)) && _filedir csv
            ;;
        --export)
            ((cword == 2)) && _filedir '@(csv|xlsx)'
            ;;
    esac
} &&
    complete -F _binwise binwise

# ex: filetype=sh
