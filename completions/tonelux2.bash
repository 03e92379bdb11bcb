# bash completion for tonelux2: keys, options and their values, MSX files.
_tonelux2()
{
    local cur prev
    COMPREPLY=()
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"

    case "$prev" in
        -b|--baud)
            COMPREPLY=($(compgen -W "1200 2400 3600" -- "$cur"))
            return 0 ;;
        --bits)
            COMPREPLY=($(compgen -W "8 16" -- "$cur"))
            return 0 ;;
        -o|--output)
            COMPREPLY=($(compgen -d -- "$cur"))
            return 0 ;;
    esac

    case "$cur" in
        --baud=*)
            COMPREPLY=($(compgen -W "1200 2400 3600" -- "${cur#*=}"))
            return 0 ;;
        --bits=*)
            COMPREPLY=($(compgen -W "8 16" -- "${cur#*=}"))
            return 0 ;;
        --mp3=*)
            COMPREPLY=($(compgen -W "192 256 320" -- "${cur#*=}"))
            return 0 ;;
        --output=*)
            COMPREPLY=($(compgen -d -- "${cur#*=}"))
            return 0 ;;
        --turbo=*)
            COMPREPLY=($(compgen -W "1 2 3 4" -- "${cur#*=}"))
            return 0 ;;
        -*)
            COMPREPLY=($(compgen -W "-e -m -d -l -b -f -n -o -q -h --baud= --bits= --normal --inverted --mp3 --mp3= --no-mp3 --play --no-play --force --no-clobber --output= --cas --verify --turbo --turbo= --quiet --help --version" -- "$cur"))
            [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace
            return 0 ;;
        /*)
            if [[ $COMP_CWORD -eq 1 ]]; then
                COMPREPLY=($(compgen -W "/e /m /d /l /?" -- "$cur"))
                return 0
            fi ;;
    esac

    # The files a tape is made of, and WAV recordings to decode; directories
    # to walk into.
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -X '!*.@(bas|BAS|asc|ASC|bin|BIN|rom|ROM|wav|WAV)' -- "$cur") $(compgen -d -- "$cur"))
    return 0
}
shopt -q extglob || shopt -s extglob
complete -F _tonelux2 tonelux2
