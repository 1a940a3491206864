  // 계좌 잔고 조회(300001)
  TRequest300001 = class(TRequest)
  private
    FAcnt_aid: string;
    FRate: Double;
    FGubun: Integer;
    FAmt: Int64;
  protected
  public
    constructor Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent = nil); overload;
    constructor Create(
      const AAcnt_aid: string;
      const ARate: Double;
      const AGubun: Integer;
      const AAmt: Int64;
      const AResponseEvent: TRequestResponseEvent = nil); overload;

    procedure PrepareRequest; override;
    procedure ProcessResponse; override;
    procedure ProcessError(
      const AErrorCode: Integer;
      const AMsg: string); override;

    property Acnt_aid: string read FAcnt_aid write FAcnt_aid;
    property Rate: Double read FRate write FRate;
    property Gubun: Integer read FGubun write FGubun;
    property Amt: Int64 read FAmt write FAmt;
  end;

implementation

// 계좌 잔고 조회
{ TRequest300001}

constructor TRequest300001.Create(const AReqJO:TJsonObject; const AResponseEvent:TRequestResponseEvent = nil);
begin
  inherited Create;

  FDSOId := '300001'; 
  FOnRequestResponse := AResponseEvent;
  FReqJO.Assign(AReqJO);
  // 
  FAcnt_aid := FReqJO.S['acnt_aid']; // 계좌번호, acnt_aid, acnt_aid, string, 11, 0, 0, 0, 0;
  FRate := FReqJO.F['rate']; // 비율, rate, rate, float, 8, 0, 0, 0, 0;
  FGubun := FReqJO.I['gubun']; // 구분, gubun, gubun, short, 2, 0, 3, 0, 0;
  FAmt := FReqJO.I['amt']; // 금액, amt, amt, int64, 16, 0, 0, 0, 0, attr;
end;

constructor TRequest300001.Create(
  const AAcnt_aid: string;
  const ARate: Double;
  const AGubun: Integer;
  const AAmt: Int64;
  const AResponseEvent: TRequestResponseEvent = nil);
begin
  inherited Create;

  FDSOId := '300001'; 
  FOnRequestResponse := AResponseEvent;
  //
  FAcnt_aid := AAcnt_aid; // 계좌번호, acnt_aid, acnt_aid, string, 11, 0, 0, 0, 0;
  FRate := ARate; // 비율, rate, rate, float, 8, 0, 0, 0, 0;
  FGubun := AGubun; // 구분, gubun, gubun, short, 2, 0, 3, 0, 0;
  FAmt := AAmt; // 금액, amt, amt, int64, 16, 0, 0, 0, 0, attr;
  // 
  FReqJO.S['acnt_aid'] := FAcnt_aid; // 계좌번호, acnt_aid, acnt_aid, string, 11, 0, 0, 0, 0;
  FReqJO.F['rate'] := FRate; // 비율, rate, rate, float, 8, 0, 0, 0, 0;
  FReqJO.I['gubun'] := FGubun; // 구분, gubun, gubun, short, 2, 0, 3, 0, 0;
  FReqJO.I['amt'] := FAmt; // 금액, amt, amt, int64, 16, 0, 0, 0, 0, attr;
end;

procedure TRequest300001.PrepareRequest;
begin
  QuorelApi.SetTRFieldString(FDSOId, 'InBlock1', 'acnt_aid', FAcnt_aid);
  QuorelApi.SetTRFieldDouble(FDSOId, 'InBlock1', 'rate', FRate);
  QuorelApi.SetTRFieldLong(FDSOId, 'InBlock1', 'gubun', FGubun);
  QuorelApi.SetTRFieldLong64(FDSOId, 'InBlock1', 'amt', FAmt);
end;

procedure TRequest300001.ProcessResponse;
var
  I: Integer;
  LRowCount: Integer;
  LJA: TJsonArray;
  LJO: TJsonObject;
begin
  LJA := TJsonUtil.GetJA(FRespJO, 'OutBlock1');
  LRowCount := QuorelApi.GetRowCount(FDSOId, 'OutBlock1');
  for I := 0 to LRowCount - 1 do
  begin
    LJO := TJsonObject.Create;
    UpdateJOString(LJO, FDSOId, 'OutBlock1', 'code', I); // 종목코드, code, code, string, 6, 0, 0, 0, 0;
    UpdateJOInteger(LJO, FDSOId, 'OutBlock1', 'qty', I); // 수량, qty, qty, long, 10, 0, 0, 0, 0;
    LJA.Add(LJO);
  end;

  LJA := TJsonUtil.GetJA(FRespJO, 'OutBlock2');
  LRowCount := 1;
  for I := 0 to LRowCount - 1 do
  begin
    LJO := TJsonObject.Create;
    UpdateJODouble(LJO, FDSOId, 'OutBlock2', 'eval_amt', I); // 평가금액, eval_amt, eval_amt, double, 16, 0, 0, 0, 0;
    UpdateJOInt64(LJO, FDSOId, 'OutBlock2', 'total', I); // 총액, total, total, int64, 20, 0, 0, 0, 0;
    LJA.Add(LJO);
  end;


  FIsReqDone := True;
  FNextReqId := -1;
  DoResponse;
end;

procedure TRequest300001.ProcessError(
  const AErrorCode: Integer;
  const AMsg: string);
begin
  inherited;
end;
