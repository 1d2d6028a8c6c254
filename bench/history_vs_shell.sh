#!/bin/sh
# sorvex-cli and the sqlite3 shell on the same ranking file, the same statements, in turn:
# wall time, CPU time and peak memory of each whole process (/usr/bin/time).
#
#   bench/history_vs_shell.sh CLI DIR [RUNS]
#
# CLI: a sorvex-cli binary; DIR: a program directory made by gen_history_db (its first IM
# name is 小米旗舰店). Cases: the default filter (that IM name, 所有宝贝, the last 7 days)
# as JSON, and every row as CSV. Output goes to /dev/null.
set -eu
CLI=$1
DIR=$2
RUNS=${3:-5}
DB=$DIR/ZoroVuzV3.db
FROM=$(date -d '7 days ago' +%F)
TO=$(date -d tomorrow +%F)
USER_GBK=$(printf '小米旗舰店' | iconv -f utf-8 -t gbk | od -An -tx1 | tr -d ' \n')
FIELDS="KeyWord, pageidx, goodidx, GoodName, DateTime, price, SaleCount, goodid, address, Category, UserName, LeftTime, ListTime, MainCat, ShopName, Credit, ShopComm, DscrScore, DscrRatio, SrvScore, SrvRatio, SpdScore, SpdRatio, LngScore, LngRatio, ArrivalScore, ArrivalRatio"
WHERE="where username = CAST(X'$USER_GBK' AS TEXT) and SearchType = 0 and DateTime >= '$FROM' and DateTime < '$TO'"
SQL=$(mktemp)
trap 'rm -f "$SQL"' EXIT

measure() { # label, command...
    label=$1
    shift
    i=0
    while [ "$i" -lt "$RUNS" ]; do
        /usr/bin/time -f "$label	wall %e s	cpu %U+%S s	peak %M KB" "$@" >/dev/null 2>>"$SQL.err" || true
        i=$((i + 1))
    done
    grep "^$label" "$SQL.err" | tail -n "$RUNS"
}

echo "select $FIELDS from topinfo $WHERE order by idx desc; select count(distinct goodid) from topinfo $WHERE;" >"$SQL"
measure "default filter: sorvex-cli" "$CLI" --dir "$DIR" history --user 小米旗舰店 \
    --search-type 所有宝贝 --from "$FROM" --to "$TO"
measure "default filter: sqlite3   " sqlite3 -init "$SQL" "$DB" .quit

echo "select $FIELDS from topinfo order by idx desc;" >"$SQL"
measure "every row csv: sorvex-cli " "$CLI" --dir "$DIR" history --format csv
measure "every row csv: sqlite3    " sqlite3 -csv -init "$SQL" "$DB" .quit
rm -f "$SQL.err"
