# bash completion for dithora-convert                                  -*- shell-script -*-

_dithora_convert() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
    -o | --output)
        _filedir
        return
        ;;
    --preview)
        _filedir '@(png|bmp)'
        return
        ;;
    -f | --format)
        COMPREPLY=($(compgen -W 'asm clip bin c' -- "$cur"))
        return
        ;;
    -l | --levels)
        COMPREPLY=($(compgen -W '2 3 4 5 6 7 8' -- "$cur"))
        return
        ;;
    --gray)
        COMPREPLY=($(compgen -W '3-level 7-level 8-level' -- "$cur"))
        return
        ;;
    -d | --dialect)
        COMPREPLY=($(compgen -W 'z80 68k' -- "$cur"))
        return
        ;;
    --dither)
        COMPREPLY=($(compgen -W 'none ordered floyd-steinberg atkinson dbs' -- "$cur"))
        return
        ;;
    --bit-order)
        COMPREPLY=($(compgen -W 'msb lsb' -- "$cur"))
        return
        ;;
    --compress)
        COMPREPLY=($(compgen -W 'none rle zx0' -- "$cur"))
        return
        ;;
    --sprite-order)
        COMPREPLY=($(compgen -W 'rows columns' -- "$cur"))
        return
        ;;
    --mask-polarity)
        COMPREPLY=($(compgen -W 'transparent opaque' -- "$cur"))
        return
        ;;
    --interleave)
        COMPREPLY=($(compgen -W 'plane row' -- "$cur"))
        return
        ;;
    --planes)
        COMPREPLY=($(compgen -W 'mask,1,2 1,2,mask mask,1 1,mask mask,1,2,3 1,2,3,mask' -- "$cur"))
        return
        ;;
    --screen)
        COMPREPLY=($(compgen -W '96x64 128x64 160x100 240x128' -- "$cur"))
        return
        ;;
    -b | --brightness | -c | --contrast | --width | --height | --symbol | --crop | --sprite | --transparent | --shades | --codes)
        return
        ;;
    --transparent-code)
        COMPREPLY=($(compgen -W '0 1 2 3 4 5 6 7' -- "$cur"))
        return
        ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --output -f --format -l --levels --shades --codes --gray -b --brightness
            -c --contrast -d --dialect --compress -r --rle --dither --preview --verify -q --quiet --unpack
            --width --height --symbol --final-newline --invert --bit-order --row-pad
            --screen --crop --fit --fill --sprite --sprite-order --mask --mask-polarity --transparent --transparent-code
            --planes
            --interleave --dedup --tilemap --frames --join -h --help --version' -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi

    local word
    for word in "${words[@]}"; do
        if [[ $word == --unpack ]]; then
            _filedir bin
            return
        fi
    done
    _filedir '@(bmp|png|jpg|jpeg|gif)'
} &&
    complete -F _dithora_convert dithora-convert

# ex: filetype=sh
