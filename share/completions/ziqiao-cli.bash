# bash completion for ziqiao-cli                           -*- shell-script -*-

_ziqiao_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        -o | --output | --dict | --report-file)
            _filedir
            return
            ;;
        -d | --output-dir)
            _filedir -d
            return
            ;;
        -j | --jobs)
            COMPREPLY=($(compgen -W '1 2 4 8' -- "$cur"))
            return
            ;;
        -h | --help | --label)
            return
            ;;
        --from)
            COMPREPLY=($(compgen -W 'auto big5 cp950 big5-hkscs gb2312 gbk gb18030 utf-8 utf-16' -- "$cur"))
            return
            ;;
        --to)
            COMPREPLY=($(compgen -W 'big5 cp950 big5-hkscs gb2312 gbk gb18030 utf-8 utf-16' -- "$cur"))
            return
            ;;
    esac
    if $split && [[ $prev == --report ]]; then
        COMPREPLY=($(compgen -W 'all' -- "$cur"))
        return
    fi
    if [[ $prev == --report-format ]]; then
        COMPREPLY=($(compgen -W 'text json' -- "$cur"))
        return
    fi
    if [[ $prev == --region ]]; then
        COMPREPLY=($(compgen -W 'tw hk cn standard' -- "$cur"))
        return
    fi

    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-s --to-simplified -t --to-traditional
            -o --output= -d --output-dir= --in-place --raw --window-format -r --recursive
            --follow-links --keep-links --no-sync -u --update --report --report=all --report-format= --report-file= --label= --strict
            --words --chars --region= --phrases --dict=
            --from= --to=
            -q --quiet --force -j --jobs= -h --help --version --verbose' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    _filedir
} &&
    complete -F _ziqiao_cli ziqiao-cli

# ex: filetype=sh
